// The offline replay as a program of its own: replays one player's match record (written
// by the live player with do_mat on) through perception and decision, with the player's
// own options, and writes the world dump and the commands the decision sent.
//
// Usage: replay -record FILE [-dump FILE] [-commands FILE] [player options...]
//   -record FILE    the match record to replay
//   -dump FILE      write the world dump there (switches do_vesk_all on; with
//                   -do_vesk_pass_only on only the cycles in which the player handles
//                   the ball)
//   -commands FILE  write every command the decision sent, one a line: the cycle, a tab
//                   and the command text, as the server's message log shows them
// The player options are the live player's (-file data/team.conf -file
// data/player5.conf ...). The uniform number is taken from the record's init reply
// unless off_client_num says otherwise. Exit status 0 after the whole record was
// replayed, 1 when the record cannot be replayed, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/clientparam.h"
#include "runtime/netif.h"
#include "runtime/offclient.h"
#include "worldmodel/worldmodel.h"

namespace {

std::FILE* commands_out = nullptr;

void WriteCommand(const char* text) {
  if (commands_out != nullptr) std::fprintf(commands_out, "%d\t%s\n", wm::CurrentCycle(), text);
}

bool CopyName(char (&to)[100], const std::string& name, const char* what) {
  if (name.size() >= sizeof to) {
    std::fprintf(stderr, "replay: the %s file name is longer than %zu characters: %s\n", what,
                 sizeof to - 1, name.c_str());
    return false;
  }
  std::snprintf(to, sizeof to, "%s", name.c_str());
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: replay -record FILE [-dump FILE] [-commands FILE] [player options...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string record, dump, commands;
  std::vector<std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string* target = arg == "-record" ? &record : arg == "-dump" ? &dump : arg == "-commands" ? &commands : nullptr;
    if (target == nullptr) {
      options.push_back(arg);
    } else if (i + 1 < argc) {
      *target = argv[++i];
    } else {
      return Usage();
    }
  }
  if (record.empty()) return Usage();

  // The replay is the offline mode; its number is the recorded player's, so that the
  // goalkeeper's record replays as the goalkeeper. The player's own options come after
  // and win.
  std::vector<const char*> args = {argv[0], "-do_offclient", "on"};
  const int number = MatchRecordNumber(record);
  const std::string number_text = std::to_string(number);
  if (number > 0) {
    args.push_back("-off_client_num");
    args.push_back(number_text.c_str());
  }
  for (const std::string& option : options) args.push_back(option.c_str());
  GetOptions(static_cast<int>(args.size()), args.data());
  ClientParam::do_offclient = true;

  if (!CopyName(ClientParam::matfile, record, "record")) return 2;
  if (!dump.empty()) {
    if (!CopyName(ClientParam::veskfile, dump, "dump")) return 2;
    ClientParam::do_vesk_all = true;
  }
  if (!commands.empty()) {
    commands_out = std::fopen(commands.c_str(), "w");
    if (commands_out == nullptr) {
      std::fprintf(stderr, "replay: cannot write the command list %s\n", commands.c_str());
      return 2;
    }
    Network::dropped_command = WriteCommand;
  }

  const int replayed = InitInstance_E();
  destruction_E();
  Network::dropped_command = nullptr;
  if (commands_out != nullptr) std::fclose(commands_out);
  return replayed == 1 ? 0 : 1;
}
