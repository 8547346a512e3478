#include "runtime/offclient.h"

#include <pthread.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/client.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/netif.h"
#include "runtime/stopwatch.h"
#include "skills/skill.h"
#include "skills/visualsystem.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

constexpr const char* kLabels[] = {"Init", "Info", "Upda", "Exec", "Assi", "Watch"};

std::ifstream match_file;
int line_number = 0;
// A labelled line read ahead and not yet handed out (label -2: none).
int held_label = -2;
std::string held_text;

pthread_t sigoffclient;

// The replay's clock stands at the latest time the record gave (a "Watch" second or a
// view change's stamp), so that intervals read as they were recorded.
UniformTime replay_time;
UniformTime ReplayClock() { return replay_time; }

// Hands the text to the parsers through the replay's line buffer.
const char* InBuffer(const std::string& text) {
  std::memcpy(StringBuffer::matbuf, text.c_str(), text.size() + 1);
  return StringBuffer::matbuf;
}

// The next labelled line, or -1: the held one first.
int NextLine(std::string& out) {
  if (held_label != -2) {
    const int label = held_label;
    held_label = -2;
    out.swap(held_text);
    return label;
  }
  return Readline(out);
}

// The record keeps each effect to two decimals. When the replay's own command of that
// cycle has already stored an effect that agrees with the recorded one to that
// precision, the stored value is the live one unrounded (the same command from the same
// world) and stays; rounding it would shift the own position and facing by a little
// every cycle and the replay would drift from what was played. Any other recorded
// effect replaces the stored one.
bool AgreesWithRecord(float stored, float recorded) { return std::fabs(stored - recorded) <= 0.0051f; }
bool AgreesWithRecord(TVector<float> stored, float x, float y) {
  return AgreesWithRecord(stored.x, x) && AgreesWithRecord(stored.y, y);
}

void CommandEffect(const char* text) {
  int kind = 0, cycle = 0, used = 0;
  if (std::sscanf(text, "%d %d%n", &kind, &cycle, &used) != 2) {
    my_error("Match record line %d: command effect without kind and cycle", line_number);
    return;
  }
  const char* rest = text + used;
  float x = 0, y = 0, power = 0;
  int next_sight = 0, width = 0;
  bool read = false;
  switch (kind) {
    case 1:
    case 3:
      read = std::sscanf(rest, " (%f ,%f ),%f", &x, &y, &power) == 3;
      if (read && kind == 1 && !AgreesWithRecord(Skill::action.DashEffect(cycle), x, y))
        Skill::action.SetDashEffect(x, y, power, cycle);
      if (read && kind == 3 &&
          !(AgreesWithRecord(Skill::action.KickEffect(cycle), x, y) &&
            AgreesWithRecord(Skill::action.UsedPower(cycle), power)))
        Skill::action.SetKickEffect(x, y, power, cycle);
      break;
    case 2:
    case 5:
      read = std::sscanf(rest, "%f", &x) == 1;
      if (read && kind == 2 && !AgreesWithRecord(Skill::action.TurnEffect(cycle), x))
        Skill::action.SetTurnEffect(x, cycle);
      if (read && kind == 5 && !AgreesWithRecord(Skill::action.TurnNeckEffect(cycle), x))
        Skill::action.SetTurnNeckEffect(x, cycle);
      break;
    case 9:
      read = std::sscanf(rest, "%d %d", &next_sight, &width) == 2 && width >= VW_Narrow &&
             width <= VW_Wide;
      if (read) {
        wm::Self.ViewChangeTime = next_sight;
        Perceptron::sensory.RequestedWidth = width;
      }
      break;
    default:
      read = true;  // effects of other commands are not kept
      break;
  }
  if (!read) my_error("Match record line %d: malformed effect of command kind %d", line_number, kind);
}

void ViewChange(const char* text) {
  int zero = 0, width = 0, quality = 0;
  long long seconds = 0, micros = 0;
  const int fields = std::sscanf(text, "%d %lld %d %d %lld", &zero, &seconds, &width, &quality, &micros);
  if (fields < 4 || width < VW_Narrow || width > VW_Wide) {
    my_error("Match record line %d: malformed view change", line_number);
    return;
  }
  // The live player writes the stamp's microseconds as a fifth field; a record without
  // them gives the whole second.
  if (fields < 5 || micros < 0 || micros > 999999) micros = 0;
  const UniformTime now = replay_time;
  replay_time = UniformTime{seconds, micros};
  World::stopwatch.TimeEvent(0);
  replay_time = now;
  // The live rule: the new width's sight interval plus (not minus) the ms from sense_body to stamp.
  Perceptron::sensory.PredictAfterViewChange(width);
}

void FixedView(const char* text) {
  int flag = 0, used = 0;
  if (std::sscanf(text, "%d%n", &flag, &used) != 1) {
    my_error("Match record line %d: malformed fixed view", line_number);
    return;
  }
  VisualSystem::FixedView& view = Perceptron::visualsystem.fixed_view;
  if (flag != 1) {
    view.fixed = false;
    return;
  }
  float from = 0, to = 0;
  if (std::sscanf(text + used, "%f %f", &from, &to) != 2) {
    my_error("Match record line %d: fixed view without its direction range", line_number);
    return;
  }
  view = VisualSystem::FixedView{true, from, to};
}

void DumpPlayer(std::ostream& out, int number, const Player& p, int now) {
  char line[256];
  std::snprintf(line, sizeof line, "%d (%.2f %.2f) %.2f %.2f %.2f %.2f", number, p.pos.x, p.pos.y,
                p.Headfacing(now), p.Bodyfacing(now), p.Headangle(now), p.conf);
  out << line;
  RingSector region;
  if (p.domain.Read(now, region) && region.valid && region.count > 0) {
    std::snprintf(line, sizeof line, " %.2f %.2f %.2f %.2f", region.r, region.dr,
                  region.sectors[0].dir, region.sectors[0].half);
    out << line;
  }
  out << '\n';
}

}  // namespace

// ---- Reading the record ------------------------------------------------------------

int MatchLineLabel(const std::string& line, std::string& text) {
  const std::size_t open = line.find('[');
  if (open == std::string::npos) return -2;
  for (int label = ML_Init; label <= ML_Watch; ++label) {
    const std::size_t length = std::strlen(kLabels[label]);
    if (line.compare(open + 1, length, kLabels[label]) == 0 && open + 1 + length < line.size() &&
        line[open + 1 + length] == ']') {
      text = line.substr(open + length + 2);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      return label;
    }
  }
  return -1;
}

int Readline(std::string& out) {
  std::string line;
  // Whole lines: a recorded message with its prefix is longer than the line buffer.
  while (std::getline(match_file, line)) {
    ++line_number;
    const int label = MatchLineLabel(line, out);
    if (label == -2) continue;
    if (label == -1) {
      my_error("Match record line %d has an unknown label: the replay ends", line_number);
      return -1;
    }
    if (out.size() > kMaxRecordedText) {
      my_error("Match record line %d is longer than any message (%zu characters): skipped",
               line_number, out.size());
      continue;
    }
    return label;
  }
  return -1;
}

// ---- Start-up ----------------------------------------------------------------------

int InitInstance_E() {
  SeedRandom();
  // The replay is the offline mode: with it on, the logs opened never include the
  // match record, which would empty the file about to be read.
  ClientParam::do_offclient = true;
  Log::InitLog();
  Network::sock = nullptr;
  World::stopwatch.SetClock(ReplayClock);
  Perceptron::visualsystem.fixed_view = VisualSystem::FixedView{};
  held_label = -2;
  line_number = 0;

  match_file.close();
  match_file.clear();
  match_file.open(ClientParam::matfile);
  if (!match_file) {
    my_error("Cannot open the match record %s", ClientParam::matfile);
    return 0;
  }
  if (match_file.peek() == std::ifstream::traits_type::eof()) {
    my_error("The match record %s is empty", ClientParam::matfile);
    return 0;
  }
  std::string text;
  // The live player only plays under a name it could send, so a first line that is no
  // such name (an init reply, say, where the team line is missing) is no team line.
  if (Readline(text) != ML_Init ||
      !TeamNameIsSendable(text.c_str(), static_cast<int>(sizeof Perceptron::MyTeamName) - 1)) {
    my_error("The match record %s does not begin with the team name", ClientParam::matfile);
    return 0;
  }
  Perceptron::SetMyTeamName(text.c_str());
  if (Readline(text) != ML_Init || !Perceptron::sensory.Parse_initialize_message(InBuffer(text))) {
    my_error("The match record %s holds no init reply after the team name", ClientParam::matfile);
    return 0;
  }
  // The parameter messages that follow the init reply come before the decision side
  // starts, as in the live start-up: it sizes itself from them.
  int label;
  unsigned seed = 0;
  while ((label = Readline(text)) == ML_Init) {
    // The live player's seed, when the record keeps it: the same draws as live.
    if (std::sscanf(text.c_str(), kReplaySeedLine, &seed) == 1) {
      std::srand(seed);
      continue;
    }
    Perceptron::sensory.Parse(InBuffer(text));
  }
  held_label = label;
  held_text.swap(text);

  my_error("Connected!");
  Agent::Initialize();

  if (pthread_create(&sigoffclient, nullptr, OffProc, nullptr) != 0) {
    my_error("create thread error");
    return 0;
  }
  pthread_join(sigoffclient, nullptr);
  match_file.close();
  return 1;
}

int MatchRecordNumber(const std::string& path) {
  std::ifstream in(path);
  std::string line, text;
  int labelled = 0;
  while (labelled < 2 && std::getline(in, line)) {
    const int label = MatchLineLabel(line, text);
    if (label == -2) continue;
    if (label != ML_Init) return -1;
    ++labelled;
  }
  char side = 0;
  int number = -1;
  if (labelled < 2 || std::sscanf(text.c_str(), "(init %c %d", &side, &number) != 2) return -1;
  return number;
}

void destruction_E() {}

// ---- The replay --------------------------------------------------------------------

void* OffProc(void*) {
  std::string text;
  for (;;) {
    switch (NextLine(text)) {
      case ML_Init:
      case ML_Info:
        Perceptron::sensory.Parse(InBuffer(text));
        // A sense_body wakes the live control thread, which first tells the stopwatch the
        // cycle and corrects its time scale from the sense_body spacing; the view timing
        // of the sight parsed next reads that scale.
        if (Perceptron::sensory.MessageKind == SensorMessageKind::SenseBody) {
          World::stopwatch.SetCurrentCycle(Perceptron::sensory.LastSenseTime.load());
          World::stopwatch.Estimate_correction_factor();
        }
        break;
      case ML_Upda: Perceptron::sensory.Update(); break;
      case ML_Exec:
        ExecuteAI();
        if (ClientParam::do_vesk_all) VeskAll();
        break;
      case ML_Assi: Assistant(text.c_str()); break;
      case ML_Watch: SetWatch(text.c_str()); break;
      default: return nullptr;
    }
  }
}

void ExecuteAI() { Agent::behave(); }

void Assistant(const char* text) {
  int kind = 0, used = 0;
  if (std::sscanf(text, "%d%n", &kind, &used) != 1) {
    my_error("Match record line %d: assistant line without kind", line_number);
    return;
  }
  switch (kind) {
    case 1: CommandEffect(text + used); break;
    case 2: ViewChange(text + used); break;
    case 0: FixedView(text + used); break;
    default: my_error("Match record line %d: unknown assistant kind %d", line_number, kind); break;
  }
}

void SetWatch(const char* text) {
  long long seconds = 0, micros = 0;
  int used = 0;
  if (std::sscanf(text, "%lld%n", &seconds, &used) != 1) {
    my_error("Match record line %d: malformed arrival second", line_number);
    return;
  }
  // The live player writes the microseconds after a point, six digits; without them
  // (or malformed) the whole second stands.
  const char* fraction = text + used;
  int digits = 0;
  if (fraction[0] == '.') {
    while (digits < 6 && fraction[1 + digits] >= '0' && fraction[1 + digits] <= '9') {
      micros = micros * 10 + (fraction[1 + digits] - '0');
      ++digits;
    }
  }
  if (digits != 6) micros = 0;
  replay_time = UniformTime{seconds, micros};
  World::stopwatch.SetArrivalTime();
}

// ---- The world dump ----------------------------------------------------------------

bool BallHandlingActive() { return Agent::ballhandle.HandledThisCycle(); }

void VeskAll() {
  std::ofstream& out = Log::logvesk;
  if (!out.is_open()) return;
  const bool handling = BallHandlingActive();
  if (ClientParam::do_vesk_pass_only && !handling) return;
  const int now = wm::CurrentCycle();
  char line[128];
  std::snprintf(line, sizeof line, ">time %4d subtime %3d\n", now, wm::situation.StoppedCycles);
  out << line << "[basic]\n";
  out << "myside: " << wm::situation.MySide << '\n';
  out << "mynumber: " << Agent::MyNumber << '\n';
  std::snprintf(line, sizeof line, "ballpos: %.2f %.2f\n", wm::ball.pos.x, wm::ball.pos.y);
  out << line << "[players]\n";
  DumpPlayer(out, Agent::MyNumber, wm::Self, now);
  for (int n = 1; n <= 22; ++n) {
    if (n != Agent::MyNumber) DumpPlayer(out, n, wm::GetPlayer(n), now);
  }
  for (int i = 0; i < wm::UnknownMyPlayerList.NumUnknownPlayers(); ++i) {
    DumpPlayer(out, 23 + i, wm::UnknownMyPlayerList.Item(i), now);
  }
  for (int i = 0; i < wm::UnknownTheirPlayerList.NumUnknownPlayers(); ++i) {
    DumpPlayer(out, 45 + i, wm::UnknownTheirPlayerList.Item(i), now);
  }
  out << "[Routes]\n";
  if (handling) Agent::ballhandle.LogPassRoute(out);
  out.flush();
}
