// The player program against the scripted fake server: start-up failures, the
// handshake, and how a run ends.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/fake_server.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FakeServer;
using testsupport::PlayerArgs;
using testsupport::RunPlayer;

const std::vector<testsupport::TranscriptLine>& Transcript() {
  static const auto lines = testsupport::ReadTranscript("field-player.txt");
  return lines;
}

// The messages the real server sent after the parameter messages, for about the given
// time, with their real spacing.
std::vector<FakeServer::Step> CycleStream(double seconds) {
  std::vector<FakeServer::Step> steps;
  double begin = -1, previous = -1;
  for (const auto& line : Transcript()) {
    if (line.direction != '<') continue;
    bool cycle_message = line.text.rfind("(sense_body", 0) == 0 || line.text.rfind("(see", 0) == 0 ||
                         line.text.rfind("(hear", 0) == 0;
    if (!cycle_message) continue;
    if (begin < 0) begin = previous = line.seconds;
    if (line.seconds - begin > seconds) break;
    steps.push_back({static_cast<int>((line.seconds - previous) * 1000), line.text, false});
    previous = line.seconds;
  }
  return steps;
}

void ServeTranscript(FakeServer& server, double seconds) {
  server.parameter_messages = testsupport::ParameterMessages(Transcript());
  server.cycles = CycleStream(seconds);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PlayerProcess, TranscriptHoldsTheParameterMessages) {
  auto messages = testsupport::ParameterMessages(Transcript());
  ASSERT_EQ(messages.size(), 20u);
  EXPECT_EQ(messages[0].rfind("(server_param", 0), 0u);
  EXPECT_EQ(messages[1].rfind("(player_param", 0), 0u);
  EXPECT_EQ(messages[19].rfind("(player_type (id 17)", 0), 0u);
}

// ---- Start-up failures: each with its console line and exit status 1 -----------------

TEST(PlayerProcess, UnknownHostIsRefused) {
  auto run = RunPlayer({"-host", "nohost.invalid", "-port", "6000", "-team_name", "Alpha"}, 20s);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(Contains(run.output, "Wrong Host nohost.invalid!\n")) << run.output;
}

TEST(PlayerProcess, SilentServerMeansNoResponse) {
  FakeServer server;
  server.init_reply = "";
  server.start();
  auto run = RunPlayer(PlayerArgs(server.port()), 20s);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(Contains(run.output, "No response form server!\n")) << run.output;
  EXPECT_EQ(server.received().size(), 1u);  // the init, and nothing after it
}

TEST(PlayerProcess, ErrorInsteadOfInitReplyIsReported) {
  FakeServer server;
  server.init_reply = "(error illegal_teamname_or_too_long_teamname)";
  server.start();
  auto run = RunPlayer(PlayerArgs(server.port()), 20s);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_TRUE(Contains(run.output,
                       "Didn't get an init message: '(error illegal_teamname_or_too_long_teamname)')\n"))
      << run.output;
}

TEST(PlayerProcess, MalformedInitRepliesAreRefused) {
  for (const char* reply : {"(init x 1 before_kick_off)", "(init l 0 before_kick_off)",
                            "(init l 99 play_on)", "(init)", "(reconnect l play_on)"}) {
    FakeServer server;
    server.init_reply = reply;
    server.start();
    auto run = RunPlayer(PlayerArgs(server.port()), 20s);  // no reconnect number given
    EXPECT_EQ(run.exit_status, 1) << reply;
    EXPECT_TRUE(Contains(run.output, std::string("Didn't get an init message: '") + reply + "')"))
        << run.output;
  }
}

TEST(PlayerProcess, MissingParameterMessagesEndStartUp) {
  FakeServer server;
  server.parameter_messages = testsupport::ParameterMessages(Transcript());
  server.parameter_messages.resize(3);
  server.start();
  auto run = RunPlayer(PlayerArgs(server.port()), 20s);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_FALSE(Contains(run.output, "ByeBye...")) << run.output;
  for (const auto& datagram : server.received()) {
    EXPECT_NE(datagram.bytes.rfind("(clang", 0), 0u);  // the handshake never finished
  }
}

TEST(PlayerProcess, TeamNamesTheInitCannotCarryAreRefused) {
  const std::vector<std::string> names = {"two words", "par(en", "clo)se", "quo\"te", "",
                                         std::string(40, 'x')};
  for (const std::string& name : names) {
    FakeServer server;
    server.start();
    auto run = RunPlayer(PlayerArgs(server.port(), name), 20s);
    EXPECT_EQ(run.exit_status, 1) << name;
    EXPECT_TRUE(Contains(run.output, "cannot be sent to the server")) << run.output;
    EXPECT_TRUE(server.received().empty()) << name;  // nothing went out
  }
}

// ---- The handshake and the end of a run --------------------------------------------

struct HandshakeCase {
  std::string name;
  std::vector<std::string> extra_args;
  std::string reply;
  std::string init;  // as sent, with its NUL
};

void PrintTo(const HandshakeCase& c, std::ostream* os) { *os << c.name; }

class Handshake : public ::testing::TestWithParam<HandshakeCase> {};

TEST_P(Handshake, InitParametersClangThenSilenceEndsTheRun) {
  FakeServer server;
  server.init_reply = GetParam().reply;
  ServeTranscript(server, 1.0);
  server.start();
  auto args = PlayerArgs(server.port());
  args.insert(args.end(), GetParam().extra_args.begin(), GetParam().extra_args.end());
  auto run = RunPlayer(args, 30s);

  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "ByeBye...\n")) << run.output;
  // The last datagram came about 1 s after start-up: the watchdog ends the run 2 to 4
  // seconds later.
  EXPECT_LT(run.seconds, 1.0 + 4.0 + 1.5);

  auto received = server.received();
  ASSERT_GE(received.size(), 2u);
  EXPECT_EQ(received[0].bytes, GetParam().init);
  EXPECT_FALSE(received[0].at_reply_port);
  EXPECT_EQ(received[1].bytes, std::string("(clang (ver 7 8))\0", 18));
  EXPECT_TRUE(received[1].at_reply_port);
  for (const auto& datagram : received) {
    if (&datagram != &received[0]) {
      EXPECT_TRUE(datagram.at_reply_port) << datagram.bytes;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, Handshake,
    ::testing::Values(
        HandshakeCase{"field_player", {}, "(init l 1 before_kick_off)", std::string("(init Alpha (version 9.20))\0", 28)},
        HandshakeCase{"goalie", {"-goalie", "on"}, "(init l 1 before_kick_off)",
                      std::string("(init Alpha (version 9.20) (goalie))\0", 37)},
        HandshakeCase{"reconnect", {"-reconnect", "3"}, "(reconnect r before_kick_off)",
                      std::string("(reconnect Alpha 3)\0", 20)}),
    [](const ::testing::TestParamInfo<HandshakeCase>& info) { return info.param.name; });

// An empty datagram from the server ends the receive thread: the player hears nothing
// more, and the watchdog ends the run 2 to 4 seconds later although the server still
// sends.
TEST(PlayerProcess, EmptyDatagramEndsTheRun) {
  FakeServer server;
  ServeTranscript(server, 8.0);
  std::vector<FakeServer::Step> stream;
  double at = 0.0, empty_at = -1.0;
  for (const auto& step : server.cycles) {
    stream.push_back(step);
    at += step.delay_ms / 1000.0;
    if (empty_at < 0.0 && at >= 1.0) {
      stream.push_back({0, "", false});
      empty_at = at;
    }
  }
  ASSERT_GE(empty_at, 1.0);
  ASSERT_GT(at, empty_at + 6.0);  // the server would keep the run going well past the bound
  server.cycles = stream;
  server.start();
  auto run = RunPlayer(PlayerArgs(server.port()), 30s);

  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "ByeBye...\n")) << run.output;
  EXPECT_LT(run.seconds, empty_at + 4.0 + 1.5);
}

// Datagrams from another port of the server's host are dropped: they neither keep the
// run alive once the server falls silent nor move the command port.
TEST(PlayerProcess, ForeignDatagramsAreIgnored) {
  FakeServer server;
  ServeTranscript(server, 4.0);
  std::vector<FakeServer::Step> stream;
  for (const auto& step : server.cycles) {
    stream.push_back(step);
    if (stream.size() % 4 == 0) stream.push_back({0, "(hear 0 referee time_over)", true});
  }
  for (int i = 0; i < 70; ++i) stream.push_back({100, "(sense_body 0 (view_mode high normal))", true});
  server.cycles = stream;
  server.start();
  auto run = RunPlayer(PlayerArgs(server.port()), 30s);

  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "ByeBye...\n")) << run.output;
  // Still running when the server's own stream ended, and ended by the watchdog while
  // the foreign port was still sending.
  EXPECT_GT(run.seconds, 4.0);
  EXPECT_LT(run.seconds, 4.0 + 4.0 + 2.0);
}

// After the referee's time_over the player plays exactly three more cycles: its receive
// thread drops the next datagram and stops, the server falls silent for it, and the
// watchdog ends the run. Each sense_body after the time_over skips a cycle, so every one
// the control thread handles shows as a "Miss 1 cycles?" line stamped with its cycle.
TEST(PlayerProcess, ThreeCyclesAfterTimeOver) {
  const auto sense_body = [](int t) {
    return "(sense_body " + std::to_string(t) +
           " (view_mode high normal) (stamina 8000 1) (speed 0 0) (head_angle 0) (kick 0) (dash 0)"
           " (turn 0) (say 0) (turn_neck 0) (catch 0) (move 0) (change_view 0) (arm (movable 0)"
           " (expires 0) (target 0 0) (count 0)) (focus (target none) (count 0)) (tackle (expires 0)"
           " (count 0)))";
  };
  FakeServer server;
  server.parameter_messages = testsupport::ParameterMessages(Transcript());
  // Cycles far apart, so that each is handled whole before the next message comes.
  server.cycles.push_back({200, "(hear 0 referee play_on)", false});
  for (int t = 1; t <= 10; ++t) server.cycles.push_back({200, sense_body(t), false});
  server.cycles.push_back({200, "(hear 10 referee time_over)", false});
  for (int t = 12; t <= 20; t += 2) server.cycles.push_back({t == 12 ? 0 : 200, sense_body(t), false});
  server.start();
  auto run = RunPlayer(PlayerArgs(server.port()), 30s);

  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, "ByeBye...\n")) << run.output;
  for (int t : {12, 14, 16})
    EXPECT_TRUE(Contains(run.output, "time " + std::to_string(t) + "): Miss 1 cycles?\n")) << t << run.output;
  for (int t : {18, 20}) EXPECT_FALSE(Contains(run.output, "time " + std::to_string(t) + ")")) << t << run.output;
}

}  // namespace
