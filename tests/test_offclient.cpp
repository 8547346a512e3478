// The offline replay client: reading the match record, refusing records it cannot
// replay, and replaying a record that the live player wrote against the fake server.
#include <gtest/gtest.h>

#include "skills/command.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/offclient.h"
#include "skills/skill.h"
#include "skills/visualsystem.h"
#include "support/fake_server.h"
#include "worldmodel/worldmodel.h"
#include "support/temp_dir.h"
#include "support/text_file.h"

namespace {

using testsupport::ReadFile;

using namespace std::chrono_literals;

const std::vector<testsupport::TranscriptLine>& Transcript() {
  static const auto lines = testsupport::ReadTranscript("field-player.txt");
  return lines;
}

// The first message of the real transcript that begins with the prefix.
std::string Message(const std::string& prefix) {
  for (const auto& line : Transcript()) {
    if (line.direction == '<' && line.text.rfind(prefix, 0) == 0) return line.text;
  }
  return "";
}

// A match record as the live client writes it: every line with its prefix and label.
struct Record {
  std::string text;
  Record& Line(const char* label, const std::string& body) {
    text += "(p1,t0)[" + std::string(label) + "]" + body + "\n";
    return *this;
  }
  // The team name, the init reply and the parameter messages.
  Record& StartUp() {
    Line("Init", "Alpha").Line("Init", "(init l 1 before_kick_off)");
    for (const std::string& message : testsupport::ParameterMessages(Transcript())) Line("Init", message);
    return *this;
  }
  Record& Cycle(const std::string& sense_body) {
    return Line("Watch", "100").Line("Info", sense_body).Line("Upda", "Update...").Line("Exec", "Exec...");
  }
};

// Replays the record from a file with the given dump options; gives InitInstance_E's
// result, the dump in `dump`.
class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    ClientParam::do_offclient = true;
    ClientParam::do_mat = false;
    ClientParam::do_log = false;
    ClientParam::do_rec = false;
    ClientParam::do_vesk_all = false;
    ClientParam::do_vesk_pass_only = false;
    ClientParam::off_client_start_cycle = 0;
  }
  void TearDown() override {
    Log::logvesk.close();
    Log::logvesk.clear();
    Log::logmat.Close();
    ClientParam::do_offclient = false;
  }

  int Run(const std::string& record, bool dump = false, bool pass_only = false) {
    return RunFile(dir_.Write("record", record), dump, pass_only);
  }
  int RunFile(const std::string& path, bool dump, bool pass_only) {
    std::snprintf(ClientParam::matfile, sizeof ClientParam::matfile, "%s", path.c_str());
    std::snprintf(ClientParam::veskfile, sizeof ClientParam::veskfile, "%s", dir_.Path("vesk").c_str());
    ClientParam::do_vesk_all = dump;
    ClientParam::do_vesk_pass_only = pass_only;
    const int result = InitInstance_E();
    Log::logvesk.close();
    Log::logvesk.clear();
    dump_ = ReadFile(dir_.Path("vesk"));
    return result;
  }

  const testsupport::TempDir dir_{"offclient"};
  std::string dump_;
};

// ---- Reading lines -----------------------------------------------------------------

TEST(MatchLine, LabelAndTextAfterTheBracket) {
  struct Case {
    std::string line;
    int label;
    std::string text;
  };
  const Case cases[] = {
      {"(p7,t12)[Info](see 12 ((b) 3 4))", ML_Info, "(see 12 ((b) 3 4))"},
      {"(p7,t0)[Init]Alpha", ML_Init, "Alpha"},
      {"(p7,t12)[Watch]1700000000\r", ML_Watch, "1700000000"},
      {"(p7,t12)[Upda]", ML_Upda, ""},
      {"(p7,t12)[Assi]1 1 12(0.50,0.00),50.00 ", ML_Assi, "1 1 12(0.50,0.00),50.00 "},
      {"(p7,t12)[Exec]Exec... [Info]", ML_Exec, "Exec... [Info]"},
      {"(p7,t12)[Infox](see 12)", -1, ""},
      {"(p7,t12)[Bogus]text", -1, ""},
      {"(p7,t12)[Watc", -1, ""},
      {"(p7,t12)[Watch", -1, ""},
      {"no label here", -2, ""},
      {"", -2, ""},
  };
  for (const Case& c : cases) {
    std::string text;
    EXPECT_EQ(MatchLineLabel(c.line, text), c.label) << c.line;
    if (c.label >= 0) {
      EXPECT_EQ(text, c.text) << c.line;
    }
  }
}

// ---- Refused records -----------------------------------------------------------------

TEST_F(Replay, RecordWithoutTeamLineOrInitReplyIsRefused) {
  const std::string sense = Message("(sense_body");
  EXPECT_EQ(Run(Record().Line("Info", sense).text), 0);
  EXPECT_EQ(Run(Record().Line("Init", "Alpha").Line("Info", sense).text), 0);
  EXPECT_EQ(Run(Record().Line("Init", "Alpha").Line("Init", "(error no_more_team_or_player)").text), 0);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(RunFile(dir_.Path("missing"), false, false), 0);
}

TEST_F(Replay, TeamLineBecomesTheTeamName) {
  ASSERT_EQ(Run(Record().StartUp().text), 1);
  EXPECT_STREQ(Perceptron::MyTeamName, "Alpha");
  EXPECT_EQ(Perceptron::MyTeamNameLen, 5);
  EXPECT_EQ(wm::situation.MySide, 'l');
}

// ---- The replay ------------------------------------------------------------------------

TEST_F(Replay, UnknownLabelEndsTheReplay) {
  Record record;
  record.StartUp().Cycle("(sense_body 1 (view_mode high normal))");
  record.Line("Bogus", "anything");
  record.Cycle("(sense_body 2 (view_mode high normal))");
  ASSERT_EQ(Run(record.text), 1);
  EXPECT_EQ(Perceptron::sensory.LastSenseTime.load(), 1);
}

// A recorded message longer than the line buffer with its prefix is parsed whole; a text
// no datagram can carry is skipped.
TEST_F(Replay, LongLinesAreParsedWholeOrSkipped) {
  // A sight of 8191 characters whose ball comes last, beyond the line buffer.
  const std::string ball = "((b) 5.0 0))";
  std::string see = "(see 1 ";
  while (see.size() + 15 + ball.size() <= kMaxRecordedText) see += "((f c) 20.0 0) ";
  see += std::string(kMaxRecordedText - see.size() - ball.size(), ' ') + ball;
  ASSERT_EQ(see.size(), kMaxRecordedText);

  Record record;
  record.StartUp().Cycle("(sense_body 1 (view_mode high normal))");
  record.Line("Info", "(sense_body 2 (view_mode high normal))" + std::string(kMaxRecordedText, ' '));
  record.Line("Info", see);
  ASSERT_GT(record.text.size(), 8192u);
  ASSERT_EQ(Run(record.text), 1);
  EXPECT_EQ(Perceptron::sensory.LastSenseTime.load(), 1);  // the too long line was skipped
  EXPECT_EQ(wm::ball.latest_seen_time, 1);                // the long one was read to its end
}

TEST_F(Replay, CommandEffectsGoIntoTheHistories) {
  Record record;
  record.StartUp().Cycle("(sense_body 1 (view_mode high normal))");
  record.Line("Assi", "1 1 1(0.50,-0.25),50.00 ").Line("Assi", "1 2 1 -30.00 ");
  record.Line("Assi", "1 1 zz").Line("Assi", "7");  // malformed: reported, skipped
  record.Line("Assi", "0 1 -20.00 40.00");
  ASSERT_EQ(Run(record.text), 1);
  EXPECT_FLOAT_EQ(Skill::action.SummarizeTurneffect(1, 2), -30.0f);
  EXPECT_TRUE(Perceptron::visualsystem.fixed_view.fixed);
  EXPECT_FLOAT_EQ(Perceptron::visualsystem.fixed_view.to, 40.0f);
}

// The record being read is never opened for writing, whatever the options say.
TEST_F(Replay, RecordSurvivesItsReplay) {
  ClientParam::do_offclient = false;
  ClientParam::do_mat = true;
  const std::string record = Record().StartUp().Cycle("(sense_body 1 (view_mode high normal))").text;
  ASSERT_EQ(Run(record), 1);
  EXPECT_EQ(ReadFile(dir_.Path("record")), record);
}

// ---- A record of the live player -----------------------------------------------------

// The real server's messages from `from` seconds of the transcript on, for `seconds`,
// with their real spacing: the kick-off and the first cycles of play.
std::vector<testsupport::FakeServer::Step> Stream(double from, double seconds) {
  std::vector<testsupport::FakeServer::Step> steps;
  double previous = from;
  for (const auto& line : Transcript()) {
    if (line.direction != '<' || line.seconds < from) continue;
    if (line.seconds > from + seconds) break;
    if (line.text.rfind("(sense_body", 0) != 0 && line.text.rfind("(see", 0) != 0 &&
        line.text.rfind("(hear", 0) != 0)
      continue;
    steps.push_back({static_cast<int>((line.seconds - previous) * 1000), line.text, false});
    previous = line.seconds;
  }
  return steps;
}

std::string FindFile(const std::string& dir, const std::string& part) {
  DIR* d = opendir(dir.c_str());
  std::string found;
  if (d == nullptr) return found;
  while (dirent* entry = readdir(d)) {
    if (std::string(entry->d_name).find(part) != std::string::npos) found = dir + "/" + entry->d_name;
  }
  closedir(d);
  return found;
}

// The (kind, cycle) -> effect lines of the commands in a match record.
std::map<std::string, std::string> Effects(const std::string& record) {
  std::map<std::string, std::string> effects;
  std::istringstream in(record);
  std::string line, text;
  while (std::getline(in, line)) {
    if (MatchLineLabel(line, text) != ML_Assi || text.rfind("1 ", 0) != 0) continue;
    int kind = 0, cycle = 0;
    std::sscanf(text.c_str(), "1 %d %d", &kind, &cycle);
    effects[std::to_string(kind) + "@" + std::to_string(cycle)] = text;
  }
  return effects;
}

// The numbers of an effect line.
std::vector<float> Numbers(const std::string& text) {
  std::vector<float> numbers;
  const char* cursor = text.c_str();
  while (*cursor != '\0') {
    char* end = nullptr;
    const float value = std::strtof(cursor, &end);
    if (end == cursor) {
      ++cursor;
    } else {
      numbers.push_back(value);
      cursor = end;
    }
  }
  return numbers;
}

TEST_F(Replay, LiveRecordReplaysToTheSameDecisions) {
  testsupport::FakeServer server;
  server.parameter_messages = testsupport::ParameterMessages(Transcript());
  server.cycles = Stream(29.0, 3.0);
  server.start();
  auto args = testsupport::PlayerArgs(server.port());
  for (const char* arg : {"-do_mat", "on", "-log_dir"}) args.push_back(arg);
  args.push_back(dir_.dir() + "/");
  auto run = testsupport::RunPlayer(args, 30s);
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const std::string path = FindFile(dir_.dir(), "Alpha_mat_");
  ASSERT_FALSE(path.empty());
  const std::string live = ReadFile(path);
  const auto live_effects = Effects(live);
  ASSERT_GE(live_effects.size(), 5u);

  // The replay writes the effects of its own commands into a record of its own.
  const std::string own = dir_.Path("replayed");
  ASSERT_TRUE(Log::logmat.AssociateFile(own.c_str()));
  Log::logmat.SetLabel(ML_Assi, "Assi");
  Log::logmat.SetLogOn(ML_Assi);
  ASSERT_EQ(RunFile(path, true, false), 1);
  Log::logmat.Close();

  // The last recorded cycle is the replay's.
  const std::size_t last = live.rfind("[Info](sense_body ");
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(Perceptron::sensory.LastSenseTime.load(), std::atoi(live.c_str() + last + 18));
  // The record keeps the random seed and the arrival times to the microsecond.
  EXPECT_NE(live.find("[Init](replay_seed "), std::string::npos);
  const std::size_t watch = live.find("[Watch]");
  ASSERT_NE(watch, std::string::npos);
  const std::size_t point = live.find('.', watch);
  EXPECT_EQ(live.find('\n', watch) - point, 7u) << live.substr(watch, 40);
  // The same world state gives the same commands in the same cycles, with the same
  // effects, but for a message the live player parsed while it was deciding (the record
  // places it after the decision): within a few degrees. Turns of body and neck are left
  // out of the values: the look decision aims them by the predicted time of the next
  // sight, which such a message moves.
  const auto replayed = Effects(ReadFile(own));
  ASSERT_EQ(replayed.size(), live_effects.size());
  for (const auto& [key, text] : live_effects) {
    auto other = replayed.find(key);
    ASSERT_NE(other, replayed.end()) << key;
    const int kind = std::atoi(key.c_str());
    if (kind == CMD_turn || kind == CMD_turn_neck) continue;
    const std::vector<float> a = Numbers(text), b = Numbers(other->second);
    ASSERT_EQ(a.size(), b.size()) << text;
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], 3.0f) << text << " / " << other->second;
  }
  // One dump block a replayed cycle.
  std::size_t blocks = 0;
  for (std::size_t at = dump_.find(">time"); at != std::string::npos; at = dump_.find(">time", at + 1)) ++blocks;
  std::size_t cycles = 0;
  for (std::size_t at = live.find("[Exec]"); at != std::string::npos; at = live.find("[Exec]", at + 1)) ++cycles;
  EXPECT_EQ(blocks, cycles);
  EXPECT_NE(dump_.find("[basic]\nmyside: l\nmynumber: 1\nballpos: "), std::string::npos) << dump_.substr(0, 300);
}

// The middle cycle sees the ball at the player's feet in play on, and a teammate to pass
// to; the others see the ball far away. The replays go on from cycles later than any replayed before in this process
// (the world model lives on between replays), so they come last.
std::string BallRecord(int first) {
  Record record;
  record.Line("Init", "Alpha").Line("Init", "(init l 1 play_on)");
  for (const std::string& message : testsupport::ParameterMessages(Transcript())) record.Line("Init", message);
  for (int t = first; t < first + 3; ++t) {
    const std::string cycle = std::to_string(t);
    record.Line("Info", "(sense_body " + cycle + " (view_mode high normal))");
    const bool at_feet = t == first + 1;
    record.Line("Info", "(see " + cycle + " ((b) " + (at_feet ? "0.5" : "30.0") + " 0)" +
                            (at_feet ? " ((p \"Alpha\" 2) 12 20 0 0 0 0)" : "") + ")");
    record.Line("Upda", "").Line("Exec", "");
  }
  return record.text;
}

TEST_F(Replay, PassOnlyDumpsTheCyclesWithTheBall) {
  ASSERT_EQ(Run(BallRecord(1001), true, false), 1);
  for (const char* block : {">time 1001 ", ">time 1002 ", ">time 1003 "}) {
    EXPECT_NE(dump_.find(block), std::string::npos) << block << dump_;
  }
  ASSERT_EQ(Run(BallRecord(2001), true, true), 1);
  EXPECT_EQ(dump_.find(">time"), dump_.rfind(">time")) << dump_;  // one block
  EXPECT_EQ(dump_.rfind(">time 2002 ", 0), 0u) << dump_;
  EXPECT_NE(dump_.find("[basic]\nmyside: l\nmynumber: 1\nballpos: "), std::string::npos) << dump_;
  EXPECT_NE(dump_.find("[players]\n1 ("), std::string::npos) << dump_;
  // The pass routes that the ball handling explored in that cycle follow their label.
  EXPECT_NE(dump_.find("[Routes]\nAngle:"), std::string::npos) << dump_;
  EXPECT_NE(dump_.find("Pass Infos:"), std::string::npos) << dump_;
}

// These two come after the dumps above, on later cycles.
// The record keeps effects to two decimals. An effect the replay's own command already
// stored for that cycle stays when the record agrees with it to that precision (it is
// the live value, unrounded); any other recorded effect replaces it.
TEST_F(Replay, RecordedEffectsKeepTheUnroundedOwnValue) {
  struct Case {
    const char* name;
    float stored;
    const char* recorded;
    float expected;
  };
  const Case cases[] = {
      {"agrees to two decimals", 12.3456f, "12.35", 12.3456f},
      {"differs", 12.3456f, "12.36", 12.36f},
      {"nothing stored", 0.0f, "-7.50", -7.5f},
  };
  int cycle = 3001;
  Record record;
  record.StartUp().Cycle("(sense_body 3000 (view_mode high normal))");
  for (const Case& c : cases) {
    Skill::action.ResetTurnEffect(cycle);
    if (c.stored != 0.0f) Skill::action.SetTurnEffect(c.stored, cycle);
    record.Line("Assi", "1 2 " + std::to_string(cycle++) + " " + c.recorded + " ");
  }
  ASSERT_EQ(Run(record.text), 1);
  cycle = 3001;
  for (const Case& c : cases) EXPECT_FLOAT_EQ(Skill::action.TurnEffect(cycle++), c.expected) << c.name;
}

// The pass-only dump and the route dump follow the decision's own record of whether the
// ball handling ran this cycle, not the ball being kickable: in play on with the ball at
// the feet the break-through dribble, a tackle or a role outside 1-11 keep it from
// running, and its routes are then an older cycle's.
TEST(ReplayDump, BallHandlingActiveIsTheDecisionsOwnSignal) {
  const int now = 4000;
  wm::SetCurrentCycle(now);
  wm::ball.kickable = true;
  wm::situation.gamestate = GS_Play_On;
  wm::Self.is_goalie = false;
  Agent::ballhandle.HandledCycle = now - 1;
  EXPECT_FALSE(BallHandlingActive());
  Agent::ballhandle.HandledCycle = now;
  EXPECT_TRUE(BallHandlingActive());
  wm::SetCurrentCycle(0);
}

}  // namespace
