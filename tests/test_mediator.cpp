// The Mediator: remapping by kind, the tie rule, the look-window search and what one
// cycle's arbitration sends.
#include "skills/mediator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "support/temp_dir.h"
#include "support/udp_sink.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::UdpSink;

class MediatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wm::SetCurrentCycle(50);
    testsupport::ResetSelf();
    Perceptron::sensory.RequestedWidth = VW_Normal;
    Skill::action.PreProcess();
    m.ResetBuffer();
  }
  void TearDown() override { wm::SetCurrentCycle(0); }

  Command Dash(float power) {
    Command c;
    c.dash(power);
    return c;
  }
  // The commands sent, as texts without their NUL.
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const std::string& d : sink.TakeAll()) out.push_back(d.substr(0, d.size() - 1));
    return out;
  }

  UdpSink sink;
  Mediator m;
};

TEST_F(MediatorTest, PriorityClassesByKind) {
  struct Case {
    ActionType type;
    float p, mapped;
  } cases[] = {
      {Action_none, 0.7f, 0.7f},
      {Action_interception, 1.0f, 0.8f},
      {Action_interception, 2.0f, 1.2f},  // interception's 2 ranks above any ball action
      {Action_positioning_defense, 5.0f, 2.4f},
      {Action_press, 0.5f, 0.6f},
      {Action_smartgoto, 1.0f, 0.8f},
      {Action_tackle, 0.0f, 0.4f},
      {Action_pass_waiting, 0.0f, 0.8f},
      {Action_shoot, 1.0f, 1.0f},
      {Action_clear_ball, 0.5f, 0.9f},
      {Action_unused, 0.3f, 0.3f},
      {Action_look, 1.0f, 0.4f},
      {Action_other, 1.0f, 1.0f},
      {static_cast<ActionType>(30), 0.25f, 0.25f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(priority_mapping(c.type, c.p), c.mapped) << c.type << " " << c.p;
}

// The log line of a carried-out ball action carries the ball handler's choice.
TEST_F(MediatorTest, BallActionLogLinesCarryTheirNumbers) {
  const testsupport::TempDir dir("mediator");
  const std::string path = dir.Path("actions.log");
  ASSERT_TRUE(Log::rec.AssociateFile(path.c_str()));
  Log::rec.SetLogOn(6);
  Log::rec.SetCycle(100);
  BallHandle& h = Agent::ballhandle;
  h.BestPass.Receiver = 7;
  h.BestPass.Speed = 2.5f;
  h.BestPass.Direction = 30.0f;
  h.BestShoot.speed = 2.7f;
  h.BestShoot.angle = -12.5f;
  h.DribbleDirection = 45.0f;
  for (ActionType t : {Action_pass, Action_pass_waiting, Action_shoot, Action_dribble, Action_hold_ball}) {
    PrioredCommand best(Command(), 1.0f, t);
    Agent::mediator.feedback(best, 0);
  }
  Log::rec.SetLogOff(6);
  Log::rec.Close();
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(')') + 1));  // after the (player,cycle) stamp
  const std::vector<std::string> want = {"Pass to 7(spd 2.50,angle 30.0)", "(Waiting)Pass to 7(spd 2.50,angle 30.0)",
                                         "Shoot (spd 2.70 angle -12.50)", "Dribble ang 45.0", "Hold ball"};
  EXPECT_EQ(lines, want);
}

TEST_F(MediatorTest, EqualRemappedPrioritiesGoToTheEarlierProposal) {
  struct Case {
    ActionType first_type;
    float first_p;
    ActionType second_type;
    float second_p;
    float first_power;  // the power of the proposal expected to win
  } cases[] = {
      // A movement at 1.0 and a ball action at 0.0 both rank 0.8.
      {Action_positioning_offense, 1.0f, Action_dribble, 0.0f, 10},
      {Action_dribble, 0.0f, Action_positioning_offense, 1.0f, 10},
      {Action_other, 0.5f, Action_other, 0.5f, 10},
      // A strictly higher one wins whatever its place.
      {Action_positioning_offense, 0.9f, Action_dribble, 0.0f, 20},
  };
  for (const Case& c : cases) {
    m.ResetBuffer();
    Command a = Dash(10), b = Dash(20);
    EXPECT_TRUE(m.enroll(a, c.first_type, c.first_p));
    EXPECT_TRUE(m.enroll(b, c.second_type, c.second_p));
    PrioredCommand best;
    m.Getbestaction(best);
    EXPECT_FLOAT_EQ(best.param1, c.first_power);
  }
}

TEST_F(MediatorTest, QueuesRefuseBeyondCapacityAndEmptyEachCycle) {
  for (int k = 0; k < Mediator::kMaxCommands; ++k) {
    Command c = Dash(static_cast<float>(k));
    EXPECT_TRUE(m.enroll(c, Action_other, 0.1f));
  }
  Command top = Dash(99);
  EXPECT_FALSE(m.enroll(top, Action_other, 1.0f));  // a 21st is refused, however high
  PrioredCommand best;
  m.Getbestaction(best);
  EXPECT_FLOAT_EQ(best.param1, 0);
  for (int k = 0; k < Mediator::kMaxLooks; ++k) EXPECT_TRUE(m.enroll(0.5f, k * 7.0f));
  EXPECT_FALSE(m.enroll(1.0f, 0.0f));
  m.ResetBuffer();
  EXPECT_EQ(m.CommandCount(), 0);
  EXPECT_EQ(m.LookCount(), 0);
  m.Getbestaction(best);
  EXPECT_EQ(best.type, CMD_none);
  EXPECT_EQ(best.action_type, Action_none);
}

TEST_F(MediatorTest, OneBodyCommandPerCycleWhateverIsProposed) {
  const float powers[] = {10, 50, 30, 70, 20};
  for (float p : powers) {
    Command c = Dash(p);
    m.enroll(c, Action_positioning_offense, p / 100);
  }
  Command t;
  t.turn(40);
  m.enroll(t, Action_interception, 0.65f);  // 0.66: below the dash at 0.7 (0.68)
  m.mediation();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"(dash 70.00)"}));
  // With a look, the body command and one neck turn.
  m.ResetBuffer();
  for (float p : powers) {
    Command c = Dash(p);
    m.enroll(c, Action_positioning_offense, p / 100);
  }
  m.enroll(1.0f, 30.0f);
  m.mediation();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"(dash 70.00)", "(turn_neck 30.00)"}));
}

// The look-window search, run directly.
struct Window {
  float from, to, middle;
};

class WindowSearchTest : public MediatorTest {
 protected:
  // The best window for the requests, with the view range of a free body.
  bool Best(const std::vector<float>& directions, VIEWWIDTH w, Window& out,
            int* windows_made = nullptr) {
    m.ResetBuffer();
    for (float d : directions) m.enroll(1.0f, d);
    m.SetViewRange();
    VisualRequest windows[Mediator::kMaxWindows];
    int count = 0;
    const int best = m.SetVisualRequests(windows, count, w);
    if (windows_made != nullptr) *windows_made = count;
    if (best < 0) return false;
    out = Window{windows[best].from, windows[best].to, windows[best].RequestedAngle_()};
    // The value of a window is the root of the sum of its squared weights (0.4 each).
    value = windows[best].priority;
    return true;
  }
  float value = 0;
};

TEST_F(WindowSearchTest, WindowsOverRequests) {
  struct Case {
    const char* what;
    std::vector<float> directions;
    float from, to, middle;
    int included;  // requests in the best window
    int windows;   // candidates made
  } cases[] = {
      {"one request", {40}, 40, 40, 40, 1, 1},
      // The backward pass adds the window closing at 170 alone.
      {"across the back", {170, -170}, 170, -170, -180, 2, 3},
      {"all within the view", {-30, 0, 30}, -30, 30, 0, 3, 3},
      {"two groups, the fuller wins", {-100, -90, 10, 20, 30}, 10, 30, 20, 3, 5},
      {"just beyond the width", {0, 90.5f}, 0, 0, 0, 1, 2},
      {"exactly the width", {0, 90}, 0, 90, 45, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w{};
    int made = 0;
    ASSERT_TRUE(Best(c.directions, VW_Normal, w, &made));
    EXPECT_FLOAT_EQ(w.from, c.from);
    EXPECT_FLOAT_EQ(w.to, c.to);
    EXPECT_NEAR(w.middle, c.middle, 1e-4);
    EXPECT_NEAR(value, 0.4f * std::sqrt(static_cast<float>(c.included)), 1e-5);
    EXPECT_EQ(made, c.windows);
  }
}

TEST_F(WindowSearchTest, NoRequestsNoWindow) {
  Window w{};
  EXPECT_FALSE(Best({}, VW_Normal, w));
  VisualRequest windows[Mediator::kMaxWindows];
  int count = -1;
  m.enroll(1.0f, 0.0f);
  EXPECT_EQ(m.SetVisualRequests(windows, count, VW_Normal), -1);
}

TEST_F(WindowSearchTest, ARequestThatDoesNotCountNeverHidesTheNextOne) {
  // The body is held by a dash, so a narrow view reaches 90 + 22.5 - 22.5 degrees to
  // each side of the body; the request at -150 lies outside and does not count. The
  // one after it must still open its own window.
  m.ResetBuffer();
  Command c = Dash(50);
  m.enroll(c, Action_other, 1.0f);
  m.enroll(1.0f, -150.0f);
  m.enroll(0.5f, 20.0f);
  m.SetViewRange();
  VisualRequest windows[Mediator::kMaxWindows];
  int count = 0;
  const int best = m.SetVisualRequests(windows, count, VW_Narrow);
  ASSERT_GE(best, 0);
  EXPECT_FLOAT_EQ(windows[best].from, 20.0f);
  EXPECT_NEAR(windows[best].priority, 0.5f * 0.4f * 1.1f, 1e-5);
}

TEST_F(MediatorTest, NarrowIsDesiredButTheViewInForceSteersTheNeck) {
  // Requests at 0 (strong) and 60 (weak): the narrow window at 0 alone beats the normal
  // one over both (0.44 x 1.1 > 0.4 x sqrt(1 + 0.04)), so narrow becomes the desired width,
  // while with normal still in force the neck follows the normal window.
  Command c = Dash(50);
  m.enroll(c, Action_other, 1.0f);
  m.enroll(1.0f, 0.0f);
  m.enroll(0.2f, 60.0f);
  m.SetViewRange();
  m.mediation();
  EXPECT_EQ(Perceptron::sensory.DesireWidth, VW_Narrow);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"(dash 50.00)", "(turn_neck 30.00)"}));
  // With narrow in force, the neck follows the narrow window.
  Perceptron::sensory.RequestedWidth = VW_Narrow;
  m.ResetBuffer();
  m.enroll(c, Action_other, 1.0f);
  m.enroll(1.0f, 0.0f);
  m.enroll(0.2f, 60.0f);
  m.SetViewRange();
  m.mediation();
  EXPECT_EQ(Sent(), (std::vector<std::string>{"(dash 50.00)", "(turn_neck 0.00)"}));
}

TEST_F(MediatorTest, FreeBodyTurnsForTheLook) {
  // Running at 0.5 m/cycle the body turns at most 180 / 3.5 = 51.43 degrees.
  wm::Self.speed = 0.5f;
  const float reach = 180.0f / 3.5f;
  struct Case {
    const char* what;
    bool stay;
    float stay_dir;
    float look;
    float body_after;  // the body direction the turn aims at (clipped by the reach)
  } cases[] = {
      {"nothing proposed", false, 0, 120, reach},
      {"stay without direction", true, 360, -30, -30},
      {"stay direction fits", true, 20, 60, 20},
      // Wanted 100 lies beyond the neck's reach of the look at -10: the body goes as
      // close as the neck allows, look + 90.
      {"stay direction too far", true, 100, -10, 80},
      // The look at 170 is out of reach of body and neck together: the body faces the
      // look less the neck's limit towards the stay direction.
      {"look beyond reach", true, 0, 170, reach},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m.ResetBuffer();
    if (c.stay) {
      Command s;
      s.stay(c.stay_dir);
      m.enroll(s, Action_other, 1.0f);
    }
    m.enroll(1.0f, c.look);
    m.SetViewRange();
    m.mediation();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    const float wanted = std::fmax(-reach, std::fmin(reach, c.body_after));
    char turn[40], neck[40];
    std::snprintf(turn, sizeof turn, "(turn %.2f)", wanted * 3.5f);
    const float rel = std::fmax(-90.0f, std::fmin(90.0f, c.look - wanted));
    std::snprintf(neck, sizeof neck, "(turn_neck %.2f)", rel);
    EXPECT_EQ(sent[0], turn);
    EXPECT_EQ(sent[1], neck);
  }
}

TEST_F(MediatorTest, NothingProposedNothingSent) {
  m.mediation();
  EXPECT_TRUE(Sent().empty());
  Command s;
  s.stay(360);
  m.enroll(s, Action_other, 1.0f);
  m.mediation();  // a stay and no look: nothing
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MediatorTest, FeedbackRemembersBallActions) {
  struct Case {
    ActionType type;
    bool leaves;
  } cases[] = {{Action_shoot, true},       {Action_dribble, false}, {Action_clear_ball, true},
               {Action_hold_ball, false},  {Action_pass, true}};
  int cycle = 60;
  for (const Case& c : cases) {
    wm::SetCurrentCycle(++cycle);
    m.pass_final_kick = true;
    PrioredCommand p(Dash(10), 1.0f, c.type);
    m.feedback(p, -1);
    EXPECT_EQ(m.ball_leaves, c.leaves) << c.type;
    EXPECT_EQ(m.last_ball_action_cycle.load(), cycle);
    EXPECT_EQ(m.LastActionType(), c.type);
  }
  EXPECT_EQ(m.last_pass_cycle.load(), cycle);
  PrioredCommand move(Dash(10), 1.0f, Action_positioning_offense);
  wm::SetCurrentCycle(++cycle);
  m.feedback(move, -1);
  EXPECT_EQ(m.last_ball_action_cycle.load(), cycle - 1);
  m.TimeShift();
  EXPECT_EQ(m.last_ball_action_cycle.load(), cycle - 2);
  EXPECT_EQ(m.last_pass_cycle.load(), cycle - 2);
}

}  // namespace
