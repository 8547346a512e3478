/*
 * Opens the process's logs as the options ask and prints diagnostics on the console. InitLog
 * attaches the file to a log first and then sets its labels and levels; a log left without a file
 * simply drops its lines, so callers need not test the options themselves. The console line does
 * not depend on these logs: enable_my_error alone switches it.
 */
#include "runtime/log.h"

#include <cstdarg>
#include <cstdio>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr int kLogFlushInterval = 10000000;

// Labels of the decision log's levels; the levels not listed have none.
struct LevelLabel {
  int level;
  const char* label;
};
constexpr LevelLabel kDecisionLabels[] = {
    {1, "Sync"},          {2, "SendAction"},
    {3, "Time"},          {4, "Mediation"},
    {5, "Positioning"},   {6, "Action"},
    {7, "Update"},        {8, "Miss"},
    {9, "Goalie"},        {10, "Coll"},
    {11, "Kick"},         {12, "Unk P"},
    {13, "Hear"},         {14, "Interception"},
    {15, "Pass"},         {16, "See"},
    {17, "Defense"},      {18, "SetPlay"},
    {19, "BUG"},          {20, "Situation"},
    {21, "Dribble"},      {22, "Oa kick"},
    {23, "Visual"},       {24, "Def extend"},
    {26, "VDec"},         {27, "VReq"},
    {28, "Shoot"},        {29, "HB"},
    {30, "Offside"},      {31, "PR"},
    {32, "Evapass"},      {33, "TQ"},
    {34, "Opos"},         {35, "AState"},
    {36, "POS SCHEME"},   {37, "TEAM FORMATION"},
    {38, "Tactic"},       {39, "Crazy Pass"},
    {40, "Crazy Dribble"}, {41, "OPP Goalie Kick Analyser"},
    {42, "Parse Coach"},
};

// The index is the level. The replay looks for exactly these texts between brackets, so wording
// and order must agree with its own table.
constexpr const char* kMatchLabels[] = {"Init", "Info", "Upda", "Exec", "Assi", "Watch"};

}  // namespace

LogInfo Log::rec(kLogFlushInterval);
LogInfo Log::recmsg(kLogFlushInterval);
LogInfo Log::logmat(kLogFlushInterval);
std::ofstream Log::logvesk;

int enable_my_error = 1;

void Log::InitLog() {
  if (ClientParam::do_log) {
    rec.AssociateFile(ClientParam::logfile);
    for (const LevelLabel& entry : kDecisionLabels) rec.SetLabel(entry.level, entry.label);
    // LogAction without a level uses level 0, so on this log it stays silent unless that level is
    // switched on too.
    rec.SetLogOn(5);
  }
  if (ClientParam::do_rec) recmsg.AssociateFile(ClientParam::recfile);
  if (ClientParam::do_mat && !ClientParam::do_offclient) {
    logmat.AssociateFile(ClientParam::matfile);
    // Locking starts before any level is on, so no LogAction can pass CanLog and format into the
    // shared buffer unguarded.
    logmat.Init_Mutex_Guard();
    for (int level = 0; level < 6; ++level) {
      logmat.SetLabel(level, kMatchLabels[level]);
      logmat.SetLogOn(level);
    }
  }
  if (ClientParam::do_vesk_all && ClientParam::do_offclient) {
    logvesk.open(ClientParam::veskfile, std::ios::out | std::ios::trunc);
  }
}

void my_error(const char* format, ...) {
  if (!enable_my_error) return;
  // The buffer is on the stack, so threads reporting at the same time cannot overwrite each
  // other's text.
  char message[1000];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // One call writes the whole line, so that the lines of different threads stay whole.
  std::printf("%s (player %d,time %d): %s\n", Perceptron::MyTeamName, Agent::MyNumber,
              wm::CurrentCycle(), message);
  std::fflush(stdout);
}
