// Commands as the server receives them: texts byte for byte, the sent ring, the dash
// limits and the effect histories.
#include "skills/command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "support/self_state.h"
#include "support/udp_sink.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::UdpSink;

std::string Bytes(const char* text) { return std::string(text, std::strlen(text) + 1); }

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(Perceptron::MyTeamName, "Alpha");
    std::strcpy(Perceptron::TheirTeamName, "Beta");
    wm::SetCurrentCycle(10);
    testsupport::ResetSelf();
  }
  void TearDown() override {
    ClientParam::goalie = false;
    ClientParam::IP_reconnect = 0;
    wm::SetCurrentCycle(0);
  }
  UdpSink sink;
};

TEST_F(CommandTest, TextsByteForByte) {
  struct Case {
    const char* what;
    std::function<void(Actions&)> send;
    const char* text;
  };
  const Case cases[] = {
      {"dash cut to max power", [](Actions& a) { a.dash(150); }, "(dash 100.00)"},
      {"dash rounds to two places", [](Actions& a) { a.dash(33.336f); }, "(dash 33.34)"},
      {"backward dash cut to min power, sent as direction 180", [](Actions& a) { a.dash(-80); }, "(dash 30.00 180)"},
      {"turn clipped", [](Actions& a) { a.turn(200); }, "(turn 180.00)"},
      {"turn negative", [](Actions& a) { a.turn(-12.5f); }, "(turn -12.50)"},
      {"kick power and direction", [](Actions& a) { a.kick(120, 190); }, "(kick 100.00 -170.00)"},
      {"kick negative power", [](Actions& a) { a.kick(-5, 180); }, "(kick 0.00 -180.00)"},
      {"turn_neck clipped", [](Actions& a) { a.turn_neck(-200); }, "(turn_neck -180.00)"},
      {"move", [](Actions& a) { a.move(-10, 5.5f); }, "(move -10.00 5.50)"},
      {"move vector", [](Actions& a) { a.move(TVector<float>(-0.004f, 33.999f)); },
       "(move -0.00 34.00)"},
      {"say", [](Actions& a) { a.say("a1-b2"); }, "(say \"a1-b2\")"},
      {"attention teammate", [](Actions& a) { a.Attentionto(3); }, "(attentionto Alpha 3)"},
      {"attention opponent", [](Actions& a) { a.Attentionto(12); }, "(attentionto Beta 1)"},
      {"attention last opponent", [](Actions& a) { a.Attentionto(22); }, "(attentionto Beta 11)"},
      {"attention zero", [](Actions& a) { a.Attentionto(0); }, "(attentionto off)"},
      {"attention 23", [](Actions& a) { a.Attentionto(23); }, "(attentionto off)"},
      {"tackle", [](Actions& a) { a.Tackle(50); }, "(tackle 50.00)"},
      {"pointto", [](Actions& a) { a.PointTo(10, 45); }, "(pointto 10.00 45.00)"},
      {"pointto off", [](Actions& a) { a.PointTo(-1, 45); }, "(pointto off)"},
      {"bye", [](Actions& a) { a.disconnect(); }, "(bye)"},
      {"change_view", [](Actions& a) { a.change_view(VW_Wide, VQ_Low); }, "(change_view wide low)"},
      {"change_view narrow", [](Actions& a) { a.change_view(VW_Narrow, VQ_High); },
       "(change_view narrow high)"},
      {"catch normalised", [](Actions& a) { a.seize(200); }, "(catch -160.00)"},
      {"init", [](Actions&) { Actions::send_init_message(); }, "(init Alpha (version 9.20))"},
      {"init goalie",
       [](Actions&) {
         ClientParam::goalie = true;
         Actions::send_init_message();
       },
       "(init Alpha (version 9.20) (goalie))"},
      {"reconnect",
       [](Actions&) {
         ClientParam::IP_reconnect = 7;
         Actions::send_init_message();
       },
       "(reconnect Alpha 7)"},
      {"clang", [](Actions&) { Actions::init_clang(); }, "(clang (ver 7 8))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Actions a;
    a.PreProcess();
    ClientParam::goalie = true;  // a field player's catch also goes out, with a warning
    ClientParam::IP_reconnect = 0;
    if (std::strcmp(c.what, "init") == 0) ClientParam::goalie = false;
    c.send(a);
    EXPECT_EQ(sink.Take(), Bytes(c.text));
    EXPECT_EQ(sink.Take(0), "");
  }
}

TEST_F(CommandTest, ExecuteSendsBodyAndNeckKindsOnly) {
  Actions a;
  a.PreProcess();
  Command c;
  struct Case {
    std::function<void(Command&)> build;
    const char* text;  // "" when nothing goes out
  };
  const Case cases[] = {
      {[](Command& k) { k.dash(40); }, "(dash 40.00)"},
      {[](Command& k) { k.turn(30); }, "(turn 30.00)"},
      {[](Command& k) { k.kick(50, -30); }, "(kick 50.00 -30.00)"},
      {[](Command& k) { k.turn_neck(400); }, "(turn_neck 180.00)"},
      {[](Command& k) { k.Tackle(80); }, "(tackle 80.00)"},
      {[](Command& k) { k.stay(30); }, ""},
      {[](Command& k) { k.donothing(); }, ""},
      {[](Command& k) { k.move(1, 2); }, ""},
      {[](Command& k) { k.say("x"); }, ""},
      {[](Command& k) { k.Attentionto(3); }, ""},
      {[](Command& k) { k.type = CMD_none; }, ""},
  };
  for (const Case& k : cases) {
    k.build(c);
    a.execute(c);
    EXPECT_EQ(sink.Take(k.text[0] != '\0' ? 200 : 0), k.text[0] ? Bytes(k.text) : "") << k.text;
  }
}

TEST_F(CommandTest, RingIndexAdvancesOnlyOnSendAndWraps) {
  Actions a;
  a.PreProcess();
  for (int k = 0; k < Actions::kSentSlots - 1; ++k) a.turn(1);
  EXPECT_EQ(a.SentIndex(), Actions::kSentSlots - 1);
  a.turn(1);
  EXPECT_EQ(a.SentIndex(), 0);
  EXPECT_EQ(a.turn_count, Actions::kSentSlots);
  EXPECT_EQ(sink.TakeAll().size(), static_cast<size_t>(Actions::kSentSlots));
  a.Attentionto(-1);  // the player attended already (none): nothing at all
  EXPECT_EQ(a.SentIndex(), 0);
  EXPECT_EQ(sink.Take(0), "");
}

TEST_F(CommandTest, CatchBeforeKickOffIsRefusedByTheStampRule) {
  // Before kick-off the catch setter leaves the ring slot as it was: a slot never used
  // holds kind 0, and the send is refused with that kind.
  Actions a;
  a.PreProcess();
  ClientParam::goalie = true;
  wm::situation.PlayMode = PM_Before_Kick_Off;
  enable_my_error = 1;
  testing::internal::CaptureStdout();
  a.seize(30);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("): Is this command valid? CMD_type : 0\n"), std::string::npos) << out;
  EXPECT_EQ(sink.Take(0), "");
  EXPECT_EQ(a.SentIndex(), 0);
  // In play the catch goes out, and the catch ban starts.
  wm::situation.PlayMode = PM_Play_On;
  a.seize(30);
  EXPECT_EQ(sink.Take(), Bytes("(catch 30.00)"));
  EXPECT_FALSE(a.cancatch(10 + ServerParam::catch_ban_cycle));
  EXPECT_TRUE(a.cancatch(11 + ServerParam::catch_ban_cycle));
  wm::situation.PlayMode = PM_My_Goal_Kick;
  EXPECT_FALSE(a.cancatch(100));
  wm::situation.PlayMode = PM_None;
}

TEST_F(CommandTest, DashLimitsKeepStaminaAboveTheEffortThreshold) {
  // The threshold is 0.3 x 8000 = 2400: a dash may spend what lies above it less one,
  // forward or backward (the server's backward dash costs what a forward one does).
  struct Case {
    float stamina, max, min;
    const char* forward;
    const char* backward;
  } cases[] = {
      {8000, 100, -30, "(dash 100.00)", "(dash 30.00 180)"},
      {2500, 99, -30, "(dash 99.00)", "(dash 30.00 180)"},
      {2420, 19, -19, "(dash 19.00)", "(dash 19.00 180)"},
      {2401, 0, 0, "(dash 0.00)", "(dash 0.00)"},
      {1000, 0, 0, "(dash 0.00)", "(dash 0.00)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamina);
    wm::Self.stamina = c.stamina;
    Actions a;
    a.PreProcess();
    EXPECT_FLOAT_EQ(a.max_dash_power, c.max);
    EXPECT_FLOAT_EQ(a.min_dash_power, c.min);
    a.dash(100);
    EXPECT_EQ(sink.Take(), Bytes(c.forward));
    a.dash(-100);
    EXPECT_EQ(sink.Take(), Bytes(c.backward));
  }
}

TEST_F(CommandTest, DashCutToWhatTheSpeedLimitLeaves) {
  // The cap is (speed max - speed x decay) / (dash power rate x effort). A speed
  // estimate beyond what the limit allows gives no dash at all, never a backward one.
  Actions a;
  wm::Self.speed = 2.6f;
  a.PreProcess();
  a.dash(100);
  EXPECT_EQ(sink.Take(), Bytes("(dash 0.00)"));
  wm::Self.speed = 2.0f;
  const float cap = (wm::Self.player_speed_max - 2.0f * wm::Self.player_decay) /
                    wm::Self.dash_power_rate;
  char text[32];
  std::snprintf(text, sizeof text, "(dash %.2f)", cap);
  a.dash(100);
  EXPECT_EQ(sink.Take(), Bytes(text));
}

TEST_F(CommandTest, EffectsOfTheCycleAndTheirStamps) {
  Actions a;
  a.PreProcess();
  a.dash(50);
  // Facing 0 degrees with the default player: 50 x 0.006 along +x.
  EXPECT_NEAR(a.DashEffect(10).x, 50 * ServerParam::dash_power_rate, 1e-6);
  EXPECT_FLOAT_EQ(a.UsedPower(10), 50);
  a.dash(-20);  // a second dash of the cycle overwrites the first's effect
  // Backwards at 0.7 of the forward push: 20 x 0.006 x 0.7 = 0.084 along -x, for the
  // same 20 of stamina.
  EXPECT_NEAR(a.DashEffect(10).x, -0.084, 1e-6);
  EXPECT_FLOAT_EQ(a.UsedPower(10), 20);
  a.turn(90);
  EXPECT_FLOAT_EQ(a.TurnEffect(10), 90);  // standing still: the full moment
  a.turn_neck(-30);
  EXPECT_FLOAT_EQ(a.TurnNeckEffect(10), -30);
  // Other cycles know nothing.
  EXPECT_FLOAT_EQ(a.TurnEffect(9), 0);
  EXPECT_EQ(a.DashEffect(60), TVector<float>());

  // The stopped clock moves every effect one cycle back.
  a.TimeShift();
  EXPECT_FLOAT_EQ(a.TurnEffect(9), 90);
  EXPECT_FLOAT_EQ(a.TurnEffect(10), 0);
  EXPECT_EQ(a.last_catch_cycle, -6);
}

TEST_F(CommandTest, SummariesOverSpans) {
  Actions a;
  for (int t = 20; t < 23; ++t) a.SetKickEffect(1.0f, 0.5f, 10, t);
  a.SetTurnEffect(170, 20);
  a.SetTurnEffect(30, 21);
  // Empty spans: zero, or the starting velocity unchanged.
  EXPECT_EQ(a.SummarizeKickeffectPos(20, 20, 0.94f), TVector<float>());
  EXPECT_EQ(a.SummarizeKickeffectVel(TVector<float>(0.3f, 0), 20, 20, 0.94f, 3), TVector<float>(0.3f, 0));
  EXPECT_EQ(a.SummarizeTurneffect(21, 21), 0.0f);
  // Turns are summed and normalised.
  EXPECT_FLOAT_EQ(a.SummarizeTurneffect(20, 22), -160);
  // Three kicks up to cycle 23: displacement k=20 (1+.94+.94^2), k=21 (1+.94), k=22 (1).
  const float d = 0.94f;
  const TVector<float> pos = a.SummarizeKickeffectPos(20, 23, d);
  EXPECT_NEAR(pos.x, (1 + d + d * d) + (1 + d) + 1, 1e-4);
  EXPECT_NEAR(pos.y, 0.5f * ((1 + d + d * d) + (1 + d) + 1), 1e-4);
  // The velocity walk cuts at the speed limit before each decay.
  const TVector<float> v = a.SummarizeKickeffectVel(TVector<float>(), 20, 23, 1.0f, 1.5f);
  EXPECT_NEAR(v.mod(), 1.5f, 1e-5);
}

}  // namespace

namespace {

// Miss accounting: one command of each kind is sent at cycle 10; the sense_body of cycle
// 11 reports one of them missing.
class MissAccountingTest : public CommandTest {
 protected:
  // A cycle's worth: one body command (of the kind under test when it is one), a neck
  // turn and a say.
  void SendCycle(Actions& a, CMDType body) {
    wm::SetCurrentCycle(10);
    a.PreProcess();
    switch (body) {
      case CMD_turn: a.turn(20); break;
      case CMD_kick: a.kick(40, 0); break;
      case CMD_tackle: a.Tackle(60); break;
      default: a.dash(50); break;
    }
    a.turn_neck(30);
    a.say("hi");
    sink.TakeAll();
  }
  // The server's counts at cycle 11: all as sent, less one of the kind named.
  void SenseBody(const Actions& a, const std::string& missing, int tackle_expires) {
    SenseBodyInfo info;
    info.time = 11;
    info.turncount = a.turn_count - (missing == "turn");
    info.dashcount = a.dash_count - (missing == "dash");
    info.kickcount = a.kick_count - (missing == "kick");
    info.turnneckcount = a.turn_neck_count - (missing == "turn_neck");
    info.saycount = a.say_count - (missing == "say");
    info.tacklecount = a.tackle_count - (missing == "tackle");
    info.tackleexpires = tackle_expires;
    Perceptron::sensory.SenseRecordTime = 11;
    Perceptron::sensory.SenseBody[Perceptron::sensory.SenseBuffer] = info;
  }
  void TearDown() override {
    wm::situation.ClockStopped = false;
    Perceptron::sensory.SenseRecordTime = -1;
    Perceptron::sensory.SenseBody[0] = SenseBodyInfo();
    Perceptron::sensory.SenseBody[1] = SenseBodyInfo();
    CommandTest::TearDown();
  }
};

TEST_F(MissAccountingTest, MissedCommandsReportedErasedAndInvalidated) {
  struct Case {
    const char* kind;
    CMDType type;
    bool stopped, frozen;
    const char* line;  // "" when nothing is printed
    bool erased;
  };
  const Case cases[] = {
      {"turn", CMD_turn, false, false, "Miss 1 turns", true},
      {"turn", CMD_turn, true, false, "", true},
      {"turn", CMD_turn, false, true, "", true},
      {"dash", CMD_dash, false, false, "Miss 1 dashes", true},
      {"dash", CMD_dash, true, false, "", true},
      {"dash", CMD_dash, false, true, "Miss 1 dashes", true},
      {"kick", CMD_kick, false, false, "Miss 1 kicks", true},
      {"kick", CMD_kick, true, false, "", true},
      {"kick", CMD_kick, false, true, "", true},
      {"turn_neck", CMD_turn_neck, false, false, "Miss 1 turn_necks", true},
      {"turn_neck", CMD_turn_neck, true, false, "", true},
      {"say", CMD_say, true, false, "Miss 1 says", true},
      {"tackle", CMD_tackle, true, false, "Miss 1 tackles", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + (c.stopped ? " stopped" : "") + (c.frozen ? " frozen" : ""));
    Actions a;
    SendCycle(a, c.type);
    const float turn_before = a.TurnEffect(10);
    const TVector<float> dash_before = a.DashEffect(10);
    const TVector<float> kick_before = a.KickEffect(10);
    const float neck_before = a.TurnNeckEffect(10);
    SenseBody(a, c.kind, c.frozen ? 5 : 0);
    wm::situation.ClockStopped = c.stopped;
    wm::SetCurrentCycle(11);
    testing::internal::CaptureStdout();
    a.ActionsInvalidation();
    const std::string out = testing::internal::GetCapturedStdout();
    if (c.line[0] != '\0') {
      EXPECT_NE(out.find(std::string("): ") + c.line + "\n"), std::string::npos) << out;
    } else {
      EXPECT_EQ(out, "");
    }
    // Only the missed kind loses its flag, and only when it counts as missed.
    const CMDType kinds[] = {CMD_turn, CMD_dash, CMD_kick, CMD_turn_neck, CMD_say, CMD_tackle};
    const CMDType body = c.type == CMD_turn || c.type == CMD_kick || c.type == CMD_tackle
                             ? c.type : CMD_dash;
    for (CMDType k : kinds) {
      const bool sent = k == body || k == CMD_turn_neck || k == CMD_say;
      EXPECT_EQ(a.Valid(k), sent && !(k == c.type && c.erased)) << k;
    }
    EXPECT_EQ(a.TurnEffect(10), c.type == CMD_turn && c.erased ? 0.0f : turn_before);
    EXPECT_EQ(a.DashEffect(10), c.type == CMD_dash ? TVector<float>() : dash_before);
    EXPECT_EQ(a.KickEffect(10), c.type == CMD_kick && c.erased ? TVector<float>() : kick_before);
    EXPECT_EQ(a.TurnNeckEffect(10), c.type == CMD_turn_neck ? 0.0f : neck_before);
    if (c.type == CMD_dash || (c.type == CMD_kick && c.erased)) {
      EXPECT_EQ(a.UsedPower(10), 0.0f);
    }
    // The counters are the server's from now on, missed or not.
    EXPECT_EQ(a.turn_count + a.dash_count + a.kick_count + a.turn_neck_count + a.say_count +
                  a.tackle_count,
              2);
  }
}

// A real tackle of player 9 (cycle 870): the sense_bodies of cycles 871-881 as the server
// sent them, counting the tackle's freeze down from 9, and the turns that the player sent
// meanwhile (871-879) and its dash after the freeze (880). The server carried out none of
// the turns (its turn count stays 547) and the dash (386 from 881): the turns' effects go,
// the dash's stays.
TEST_F(MissAccountingTest, TurnsDuringTheOwnTacklesFreezeAreErased) {
  const char* sense_bodies[] = {
      "(sense_body 871 (view_mode high normal) (stamina 6423.03 0.842985) (speed 0.2 -84) (head_angle 89) (kick 6) (dash 385) (turn 547) (say 868) (turn_neck 979) (catch 0) (move 1) (change_view 106) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 10) (count 465)) (tackle (expires 9) (count 1)))",
      "(sense_body 872 (view_mode high normal) (stamina 6469.03 0.842985) (speed 0.09 77) (head_angle -69) (kick 6) (dash 385) (turn 547) (say 869) (turn_neck 980) (catch 0) (move 1) (change_view 106) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 6) (count 466)) (tackle (expires 8) (count 1)))",
      "(sense_body 873 (view_mode high normal) (stamina 6515.04 0.842985) (speed 0.05 4) (head_angle 0) (kick 6) (dash 385) (turn 547) (say 870) (turn_neck 981) (catch 0) (move 1) (change_view 106) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 7) (count 1)))",
      "(sense_body 874 (view_mode high normal) (stamina 6561.05 0.842985) (speed 0.02 9) (head_angle 0) (kick 6) (dash 385) (turn 547) (say 871) (turn_neck 982) (catch 0) (move 1) (change_view 106) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 6) (count 1)))",
      "(sense_body 875 (view_mode high normal) (stamina 6607.05 0.842985) (speed 0.01 11) (head_angle 0) (kick 6) (dash 385) (turn 547) (say 872) (turn_neck 983) (catch 0) (move 1) (change_view 106) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 5) (count 1)))",
      "(sense_body 876 (view_mode high normal) (stamina 6653.06 0.842985) (speed 0.01 10) (head_angle 0) (kick 6) (dash 385) (turn 547) (say 873) (turn_neck 984) (catch 0) (move 1) (change_view 106) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 4) (count 1)))",
      "(sense_body 877 (view_mode high narrow) (stamina 6699.07 0.842985) (speed 0 11) (head_angle 0) (kick 6) (dash 385) (turn 547) (say 874) (turn_neck 985) (catch 0) (move 1) (change_view 107) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 3) (count 1)))",
      "(sense_body 878 (view_mode high normal) (stamina 6745.07 0.842985) (speed 0 10) (head_angle 0) (kick 6) (dash 385) (turn 547) (say 875) (turn_neck 986) (catch 0) (move 1) (change_view 108) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 2) (count 1)))",
      "(sense_body 879 (view_mode high normal) (stamina 6791.08 0.842985) (speed 0 10) (head_angle 0) (kick 6) (dash 385) (turn 547) (say 876) (turn_neck 987) (catch 0) (move 1) (change_view 108) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 1) (count 1)))",
      "(sense_body 880 (view_mode high normal) (stamina 6837.08 0.842985) (speed 0 12) (head_angle 0) (kick 6) (dash 385) (turn 547) (say 877) (turn_neck 988) (catch 0) (move 1) (change_view 108) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 0) (count 1)))",
      "(sense_body 881 (view_mode high normal) (stamina 6783.09 0.842985) (speed 0.24 20) (head_angle -19) (kick 6) (dash 386) (turn 547) (say 878) (turn_neck 989) (catch 0) (move 1) (change_view 108) (arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 8) (count 467)) (tackle (expires 0) (count 1)))",
  };
  const float turns[] = {-180.0f, 73.41f, 109.25f, -135.58f, -73.12f, -109.5f, 36.12f, 156.42f, 31.05f};
  Actions a;
  for (int k = 0; k < 11; ++k) {
    const int cycle = 871 + k;
    wm::SetCurrentCycle(cycle);
    Perceptron::sensory.Parse(sense_bodies[k]);
    ASSERT_EQ(Perceptron::sensory.GetSenseBodyInfo(cycle).time, cycle);
    testing::internal::CaptureStdout();
    a.ActionsInvalidation();
    // No line while the freeze holds; the turn of its last cycle (879) is found missing
    // in the first cycle after it.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Miss 1 turns") != std::string::npos, cycle == 880) << cycle << out;
    a.PreProcess();
    if (k < 9) {
      a.turn(turns[k]);
      ASSERT_NE(a.TurnEffect(cycle), 0.0f) << cycle;
    } else if (k == 9) {
      a.dash(100);
    }
    sink.TakeAll();
  }
  for (int cycle = 871; cycle <= 879; ++cycle) EXPECT_EQ(a.TurnEffect(cycle), 0.0f) << cycle;
  EXPECT_GT(a.DashEffect(880).mod(), 0.0f);
}

TEST_F(MissAccountingTest, OnlyTheFiveLatestSendsCount) {
  // The executed flags look back five sends: a sixth command of the cycle hides the
  // first one.
  Actions a;
  wm::SetCurrentCycle(10);
  a.PreProcess();
  a.turn(10);
  for (int k = 0; k < 5; ++k) a.say("x");
  wm::SetCurrentCycle(11);
  a.ActionsInvalidation();
  EXPECT_FALSE(a.Valid(CMD_turn));
  EXPECT_TRUE(a.Valid(CMD_say));
}

TEST_F(MissAccountingTest, FlagsNeedACommandOfThePreviousCycleAndCountsNeedASenseBody) {
  Actions a;
  SendCycle(a, CMD_dash);
  wm::SetCurrentCycle(12);  // two cycles later: nothing was sent for cycle 11
  a.ActionsInvalidation();
  EXPECT_FALSE(a.Valid(CMD_dash));
  EXPECT_EQ(a.dash_count, 1);  // no sense_body of cycle 12: the counters stay
  EXPECT_FALSE(a.Valid(CMD_move));
}

}  // namespace

namespace {

// The server keeps a held ball in front of the goalkeeper, player size + ball size from its
// centre. After a catch on the own goal line the keeper may turn and move during its free
// kick, but no turn or move may carry the ball out of the field (over the goal line it
// would be a goal); in play on, and for a goal kick, turns go out as asked.
TEST_F(CommandTest, HoldingGoalkeeperKeepsTheBallInTheField) {
  struct Case {
    const char* what;
    TeamPlayMode mode;
    bool kick_mode;
    float x, y, body, moment;
    bool cut;  // the turn must be cut
  };
  const Case cases[] = {
      {"on the goal line facing the goal", PM_My_Free_Kick, true, -52.2f, 0.0f, -10.0f, -176.0f, true},
      {"on the goal line turning half away", PM_My_Free_Kick, true, -52.4f, 5.0f, 0.0f, 110.0f, true},
      {"at the touch line corner", PM_My_Free_Kick, true, -50.0f, 33.8f, 0.0f, 90.0f, true},
      {"well inside", PM_My_Free_Kick, true, -48.0f, 0.0f, 0.0f, 170.0f, false},
      {"play on", PM_Play_On, false, -52.2f, 0.0f, -10.0f, -176.0f, false},
      {"goal kick", PM_My_Goal_Kick, true, -52.2f, 0.0f, -10.0f, -176.0f, false},
  };
  const float r = wm::Self.player_size + ServerParam::ball_size;
  auto inside = [&](float x, float y, float dir) {
    const TVector<float> b = TVector<float>(x, y) + Polar2Vector(r, dir);
    return std::fabs(b.x) <= ServerParam::semi_pitch_length && std::fabs(b.y) <= ServerParam::semi_pitch_width;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientParam::goalie = true;
    wm::situation.PlayMode = c.mode;
    wm::situation.GoalieKickMode = c.kick_mode;
    wm::Self.pos = TVector<float>(c.x, c.y);
    wm::Self.bodyfacing = c.body;
    wm::Self.speed = 0.0f;
    Actions a;
    a.PreProcess();
    a.turn(c.moment);
    float moment = 0.0f;
    ASSERT_EQ(std::sscanf(sink.Take().c_str(), "(turn %f)", &moment), 1);
    if (c.cut) {
      EXPECT_TRUE(inside(c.x, c.y, c.body + moment)) << moment;
      EXPECT_FALSE(inside(c.x, c.y, c.body + c.moment));
    } else {
      EXPECT_NEAR(moment, c.moment, 0.01f);
    }
  }
  // A move to the line facing the goal brings the spot in.
  wm::situation.PlayMode = PM_My_Free_Kick;
  wm::situation.GoalieKickMode = true;
  wm::Self.bodyfacing = 180.0f;
  Actions a;
  a.PreProcess();
  a.move(-52.4f, 3.0f);
  float x = 0.0f, y = 0.0f;
  ASSERT_EQ(std::sscanf(sink.Take().c_str(), "(move %f %f)", &x, &y), 2);
  EXPECT_TRUE(inside(x, y, 180.0f)) << x;
  EXPECT_NEAR(y, 3.0f, 0.01f);
  wm::situation.PlayMode = PM_Before_Kick_Off;
  wm::situation.GoalieKickMode = false;
}

}  // namespace
