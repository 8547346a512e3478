// The look control: where the agent will be after the cycle's body command, which look
// requests and view widths fixed scenes give, the ball-valid count along the ball's
// path, the field scan, and on the server model a player holding the ball that keeps it
// and looks all around.
#include "skills/visualsystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "support/udp_sink.h"
#include "support/wm_scene.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::UdpSink;

void SetDirConf(float c) {
  for (float& v : wm::FieldInfo.dirdanger.dirconf) v = c;
}

class VisualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cycle of its own for every scene: the Mediator keeps a width fixed for its cycle.
    static int next = 100;
    T = next += 100;
    testsupport::ResetWorld();
    wm::SetCurrentCycle(T);
    testsupport::ResetSelf();
    wm::Self.pos_time = T;
    wm::Self.headfacing = 0.0f;
    Perceptron::sensory.RequestedWidth = VW_Normal;
    Skill::action.PreProcess();
    wm::FieldInfo.num_teammates = wm::FieldInfo.num_opponents = 0;
    SetDirConf(1.0f);
    vs.ball_valid_cycles = 0;
    Agent::mediator.ResetBuffer();
    sink.TakeAll();
  }
  void TearDown() override {
    Agent::mediator.ResetBuffer();
    wm::SetCurrentCycle(0);
  }

  // The ball at a global direction and distance from the agent, at rest, last placed
  // `age` cycles ago.
  void PutBall(float dir, float dist, int age, float conf = 0.9f) {
    const TVector<float> rel = Polar2Vector(dist, dir);
    testsupport::PlaceBall(rel.x, rel.y);
    ::Ball& b = wm::ball;
    b.conf = conf;
    b.known = true;
    b.lost = false;
    b.pos_time = b.vel_time = b.last_seen_time = T - age;
  }
  void ProposeDash() {
    Command c;
    c.dash(30);
    Agent::mediator.enroll(c, Action_other, 1.0f);
  }
  // The commands sent, as texts without their NUL.
  std::vector<std::string> Sent() {
    std::vector<std::string> out;
    for (const std::string& d : sink.TakeAll()) out.push_back(d.substr(0, d.size() - 1));
    return out;
  }
  VIEWWIDTH DesiredWidth() {
    Agent::mediator.SetVisualRequests();
    return Perceptron::sensory.DesireWidth;
  }

  int T = 0;
  UdpSink sink;
  VisualSystem vs;
};

TEST_F(VisualTest, NeckTurnsToTheBallWhenItsEstimateAges) {
  // A competing look at -60 against the ball at 60: a ball just seen leaves the neck to
  // the other look; one not seen for 10 cycles takes it.
  for (int age : {0, 10}) {
    SCOPED_TRACE(age);
    SetUp();
    PutBall(60.0f, 10.0f, age);
    vs.ball_valid_cycles = age == 0 ? 8 : 0;
    wm::ball.updated = age == 0;
    ProposeDash();
    Agent::mediator.enroll(0.3f, -60.0f);
    vs.DoVisualDecision();
    Agent::mediator.mediation();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], "(dash 30.00)");
    EXPECT_EQ(sent[1], age == 0 ? "(turn_neck -60.00)" : "(turn_neck 60.00)");
  }
}

// A view fixed on a direction range (the replay sets it from the record) takes the neck
// there, before the ball that would take it otherwise; cleared, the ball does again.
TEST_F(VisualTest, FixedViewTakesTheNeckToItsRange) {
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed);
    SetUp();
    PutBall(60.0f, 10.0f, 10);
    wm::ball.updated = false;
    vs.fixed_view = VisualSystem::FixedView{fixed, -70.0f, -50.0f};
    ProposeDash();
    vs.DoVisualDecision();
    Agent::mediator.mediation();
    const std::vector<std::string> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], fixed ? "(turn_neck -60.00)" : "(turn_neck 60.00)");
  }
  vs.fixed_view = VisualSystem::FixedView{};
}

// The look decision judges the ball's nearness from where the agent will be after this
// cycle's body command: its drift, and a dash's push along the body (a backward dash at
// back_dash_rate of the forward one).
TEST_F(VisualTest, NextPositionIsTheDriftPlusTheDashsPushAlongTheBody) {
  wm::Self.pos = TVector<float>(3.0f, -2.0f);
  wm::Self.vel = TVector<float>(0.3f, 0.1f);
  wm::Self.bodyfacing = 30.0f;
  wm::Self.effort = 0.8f;
  PutBall(60.0f, 10.0f, 0);
  // From (3, -2) drifting (0.3, 0.1) to (3.3, -1.9); a dash of 30 pushes
  // 30 x 0.006 x 0.8 = 0.144 along the body's 30 degrees, one of -30 pushes 0.7 of that,
  // 0.1008, the other way.
  struct Case {
    const char* what;
    CMDType type;
    float param;
    float x, y;
  } cases[] = {
      {"forward dash", CMD_dash, 30.0f, 3.3f + 0.144f * 0.8660f, -1.9f + 0.144f * 0.5f},
      {"backward dash", CMD_dash, -30.0f, 3.3f - 0.1008f * 0.8660f, -1.9f - 0.1008f * 0.5f},
      {"turn", CMD_turn, 30.0f, 3.3f, -1.9f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Agent::mediator.ResetBuffer();
    Command command;
    if (c.type == CMD_dash) command.dash(c.param);
    else command.turn(c.param);
    Agent::mediator.enroll(command, Action_other, 1.0f);
    vs.DoVisualDecision();
    EXPECT_NEAR(vs.after_pos.x, c.x, 1e-4f);
    EXPECT_NEAR(vs.after_pos.y, c.y, 1e-4f);
  }
}

TEST_F(VisualTest, RequestsOutsideTheNecksRangeAreRefused) {
  // With a dash as the cycle's body command, the view reaches body ± (90 + 45).
  ProposeDash();
  Agent::mediator.SetViewRange();
  vs.Raise(VO_Direction, 170.0f, 1.0f);
  vs.Raise(VO_Direction, -140.0f, 1.0f);
  EXPECT_EQ(Agent::mediator.LookCount(), 0);
  Agent::mediator.mediation();
  EXPECT_EQ(Sent(), std::vector<std::string>{"(dash 30.00)"});  // no neck turn
  ProposeDash();
  Agent::mediator.SetViewRange();
  vs.Raise(VO_Direction, 130.0f, 1.0f);
  EXPECT_EQ(Agent::mediator.LookCount(), 1);
  // With a half width the edges that leave the range are dropped alone.
  vs.Raise(VO_Direction, 120.0f, 20.0f, 1.0f);
  EXPECT_EQ(Agent::mediator.LookCount(), 3);
}

TEST_F(VisualTest, ViewWidthByBallDistance) {
  struct Case {
    float dist;
    bool width_fixed;
    VIEWWIDTH width;
  } cases[] = {{20, false, VW_Normal}, {60, true, VW_Wide}, {35, true, VW_Normal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dist);
    Agent::mediator.ResetBuffer();
    PutBall(0.0f, c.dist, 0);
    vs.DoViewModeDecision(false);
    EXPECT_EQ(Agent::mediator.IsViewWidthSet(), c.width_fixed);
    if (c.width_fixed) {
      EXPECT_EQ(DesiredWidth(), c.width);
    }
  }
  EXPECT_TRUE(Sent().empty());
}

TEST_F(VisualTest, CloseBallNarrowsTheViewAtOnceOnlyWhenTheSightIsFar) {
  for (int ahead : {3, 1}) {
    SCOPED_TRACE(ahead);
    Agent::mediator.ResetBuffer();
    PutBall(0.0f, 0.6f, 0);
    wm::Self.ViewChangeTime = T + ahead;
    vs.after_pos = wm::Self.pos;
    ASSERT_TRUE(vs.BallClose());
    vs.DoViewModeDecision(true);
    EXPECT_TRUE(Agent::mediator.IsViewWidthSet());
    const std::vector<std::string> sent = Sent();
    if (ahead == 3) {
      EXPECT_EQ(sent, std::vector<std::string>{"(change_view narrow high)"});
      EXPECT_EQ(Perceptron::sensory.RequestedWidth, VW_Narrow);
    } else {
      EXPECT_TRUE(sent.empty());
    }
    Perceptron::sensory.RequestedWidth = VW_Normal;
    wm::Self.ViewChangeTime = -1;
    EXPECT_EQ(DesiredWidth(), VW_Narrow);
  }
}

TEST_F(VisualTest, BallValidCyclesAlongThePath) {
  struct Case {
    const char* what;
    float ball_dir, vel_dir;
    float poor_from, poor_to;  // directions seen poorly (none when equal)
    int n, want;
    bool extend;
  } cases[] = {
      {"seen all along", 30, 120, 0, 0, 15, 10, false},
      {"below one cycle unchanged", 30, 120, 0, 0, 0, 0, false},
      // Behind the agent the path crosses 180 degrees: still the short arc it is, and
      // its leading edge is checked on the far side of the wrap.
      {"across the back", 175, -90, 0, 0, 10, 10, false},
      {"across the back into a poorly seen side", 175, -90, -172, -160, 10, 2, true},
      {"into a poorly seen side", 30, 90, 40, 90, 10, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetDirConf(1.0f);
    for (float a = c.poor_from; a < c.poor_to; a += 1.0f)
      wm::FieldInfo.dirdanger.dirconf[DirectionDanger::Sector(a)] = 0.5f;
    const TVector<float> rel = Polar2Vector(10.0f, c.ball_dir);
    const TVector<float> vel = Polar2Vector(1.5f, c.vel_dir);
    testsupport::PlaceBall(rel.x, rel.y, vel.x, vel.y);
    vs.extend_look = false;
    const int got = vs.DirValidateball(c.n);
    EXPECT_EQ(vs.extend_look, c.extend);
    if (c.extend) {
      EXPECT_GE(got, 1);
      EXPECT_LT(got, c.n);
      if (c.want > 0) {
        EXPECT_EQ(got, c.want);
      }
      // The wished direction lies just beyond the poorly seen edge reached.
      EXPECT_LT(wm::FieldInfo.dirdanger.DirConf(vs.extend_dir - 10.0f), 0.81f);
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

TEST_F(VisualTest, PlayersNeverPlacedAreNeverRequested) {
  ProposeDash();
  Agent::mediator.SetViewRange();
  SetDirConf(0.0f);
  Player& mate = wm::MyTeam[4];
  vs.Raiseplayer(mate, 1.0f);
  vs.Raiseplayer(wm::NULLPLAYER, 1.0f);
  EXPECT_EQ(Agent::mediator.LookCount(), 0);
  // Once placed he is: around his estimate, where it is poorly seen.
  mate.pos = TVector<float>(10, 10);
  mate.global_dir = 45.0f;
  mate.distance = 14.1f;
  mate.pos_time = mate.last_seen_time = T;
  vs.Raiseplayer(mate, 1.0f);
  EXPECT_GT(Agent::mediator.LookCount(), 0);
}

// The defence looks at an opponent it would care to mark, once his estimate has aged,
// and only within its area.
TEST_F(VisualTest, DefenceLookRequestsDangerousOpponentsWithinItsArea) {
  const std::string data = std::string(SOURCE_DIR) + "/data/";
  ASSERT_TRUE(DF_positioning::marknet.RestoreNet((data + "Mark_weight").c_str()));
  ASSERT_TRUE(wm::FieldInfo.DF_Sensitivity.RestoreNet((data + "DF_Senweight").c_str()));
  ProposeDash();
  Agent::mediator.SetViewRange();
  SetDirConf(0.0f);
  wm::Self.pos = TVector<float>(-30, 0);
  Player& opp = wm::TheirTeam[2];
  opp.pos = TVector<float>(-40, 0);  // before the own goal
  opp.global_dir = 0.0f;
  opp.distance = 10.0f;
  opp.pos_time = opp.last_seen_time = T - 10;
  opp.conf = 0.2f;
  opp.known = true;
  ASSERT_GT(vs.GetDefOppConcern(opp), 0.1f);
  vs.DoDefendLook(1.0f);
  EXPECT_GT(Agent::mediator.LookCount(), 0);
  // The same opponent beyond the area of concern is left alone.
  Agent::mediator.ResetBuffer();
  ProposeDash();
  Agent::mediator.SetViewRange();
  opp.distance = 16.0f;
  vs.DoDefendLook(1.0f);
  EXPECT_EQ(Agent::mediator.LookCount(), 0);
}

// A block or mark run looks first at the opponent its task is about.
TEST_F(VisualTest, BlockRunLooksAtTheBlockedOpponent) {
  PutBall(0.0f, 5.0f, 0);
  Player& opp = wm::TheirTeam[3];
  opp.pos = TVector<float>(0, 8);
  opp.global_dir = 90.0f;
  opp.distance = 8.0f;
  opp.pos_time = opp.last_seen_time = T - 3;
  opp.conf = 0.8f;
  opp.known = true;
  auto looks = [&](bool task) {
    Agent::mediator.ResetBuffer();
    Command c;
    c.dash(30);
    Agent::mediator.enroll(c, Action_positioning_block, 1.0f);
    Positioning::HistorySlot& slot = Agent::positioning.DefenseHistory[T % 3];
    slot.cycle = task ? T : -1000;
    slot.task->dftype = DF_Block;
    slot.task->defendee = 15;
    vs.DoVisualDecision();
    return Agent::mediator.LookCount();
  };
  const int without = looks(false);
  EXPECT_GT(looks(true), without);
}

// While the ball handler waits to see its receiver, it looks at him and along the pass.
TEST_F(VisualTest, WaitingPassLooksAtTheReceiver) {
  Player& mate = wm::MyTeam[4];
  mate.pos = TVector<float>(5, 8.66f);
  mate.global_dir = 60.0f;
  mate.distance = 10.0f;
  mate.pos_time = mate.last_seen_time = T;
  mate.conf = 1.0f;
  mate.known = true;
  BallHandle& h = Agent::ballhandle;
  h.BestPass.Receiver = 5;
  h.BestPass.Direction = 60.0f;
  h.Handling = true;
  auto looks = [&](ActionType last) {
    Agent::mediator.ResetBuffer();
    ProposeDash();
    Agent::mediator.SetViewRange();
    h.LastBallAction = last;
    vs.DoPassLook(1.0f);
    return Agent::mediator.LookCount();
  };
  const int passing = looks(Action_pass);
  EXPECT_GT(looks(Action_pass_waiting), passing);
  h.Handling = false;
  h.LastBallAction = Action_none;
}

TEST_F(VisualTest, SightDueCoversItsNarrowCone) {
  wm::Self.headfacing = 40.0f;
  wm::Self.ViewChangeTime = T;
  vs.PredictNextSightInf();
  EXPECT_TRUE(vs.Covered(60.0f));
  EXPECT_FALSE(vs.Covered(65.0f));
  // A covered direction is not sought.
  ProposeDash();
  Agent::mediator.SetViewRange();
  SetDirConf(0.0f);
  vs.DoSeek(1.0f);
  // Of the twelve, 150 to -150 lie beyond body and neck, and 30 and 60 are covered.
  EXPECT_EQ(Agent::mediator.LookCount(), 7);
  wm::Self.ViewChangeTime = T + 1;
  vs.PredictNextSightInf();
  EXPECT_FALSE(vs.Covered(40.0f));
}

TEST_F(VisualTest, SeekFromABaseWeighsDirectionsAwayFromTheSixth) {
  // No sight due: nothing covered; every direction seen poorly alike.
  wm::Self.ViewChangeTime = T + 1;
  vs.PredictNextSightInf();
  ProposeDash();
  Agent::mediator.SetViewRange();
  SetDirConf(0.5f);
  // The plain scan: 0, 30, ..., 330 at one weight.
  vs.DoSeek(1.0f);
  ASSERT_GT(Agent::mediator.LookCount(), 0);
  float plain = -1.0f;
  for (const VisualRequest& r : Agent::mediator.Looks()) {
    EXPECT_NEAR(std::fmod(NormalizeAngle(r.from, 0.0f) + 1e-3f, 30.0f), 0.0f, 1e-2) << r.from;
    if (plain < 0.0f) plain = r.priority;
    EXPECT_FLOAT_EQ(r.priority, plain) << r.from;
  }
  // From a base of -150 the sixth direction is 0; the others gain a sixth of their
  // weight for each step away from it.
  Agent::mediator.ResetBuffer();
  ProposeDash();
  Agent::mediator.SetViewRange();
  const float base = -150.0f;
  vs.DoSeek(1.0f, base);
  int seen_sixth = 0, seen_far = 0;
  for (const VisualRequest& r : Agent::mediator.Looks()) {
    const float off = NormalizeAngle(r.from - base, 0.0f) / 30.0f;
    const int k = static_cast<int>(std::lround(off));
    ASSERT_NEAR(off, k, 1e-3) << r.from;
    const int steps = std::abs(k - 5);
    EXPECT_NEAR(r.priority, plain * (1.0f + steps / 6.0f), 1e-5) << r.from;
    seen_sixth += steps == 0;
    seen_far += steps >= 3;
  }
  EXPECT_EQ(seen_sixth, 1);
  EXPECT_GE(seen_far, 2);
}

TEST_F(VisualTest, FieldScanDecidesTheLookAloneForSevenCycles) {
  PutBall(60.0f, 10.0f, 10);
  Perceptron::sensory.ForgetAll(true);
  for (int t = T; t <= T + 10; ++t) {
    SCOPED_TRACE(t);
    wm::SetCurrentCycle(t);
    Agent::mediator.ResetBuffer();
    wm::Self.headfacing_ring.Store(t, 20.0f);
    Perceptron::sensory.SightFlags.Store(t, true);
    wm::ball.pos_time = wm::ball.vel_time = t - 10;
    Perceptron::visualsystem.DoVisualDecision();
    if (t <= T + 7) {
      // The one request, with the view fixed wide: first straight ahead, then opposite
      // the last sight.
      ASSERT_EQ(Agent::mediator.LookCount(), 1);
      EXPECT_EQ(DesiredWidth(), VW_Wide);
      ASSERT_GE(Agent::mediator.SetVisualRequests(), 0);
      EXPECT_NEAR(std::fabs(Agent::mediator.Window(0).from), t == T ? 0.0f : 160.0f, 0.01f);
    } else {
      EXPECT_GT(Agent::mediator.LookCount(), 1);  // the ball's own requests again
    }
  }
  Agent::mediator.ResetBuffer();
}

}  // namespace

namespace {

// On the server model: the agent holds the ball at its feet among teammates and
// opponents all around (seen once by a turn on the spot), and then only the look
// control and the arbitration act. Over 300
// cycles the ball stays trustworthy, and every player around is seen again.
TEST(VisualClosedLoop, HoldingTheBallKeepsItAndLooksAllAround) {
  servermodel::Config config;
  config.noise = false;
  testsupport::WorldScene s(config, 4, 4);
  s.model().place_player(s.me(), {-10, 0}, 0);
  s.model().place_ball({-9.4, 0}, {0, 0});
  const double r = 15.0;
  for (std::size_t k = 0; k < s.others().size(); ++k) {
    const double a = (45.0 * k + 22.5) * 0.0174532;
    s.model().place_player(s.others()[k], {-10 + r * std::cos(a), r * std::sin(a)}, 0);
  }
  int trusted = 0, counted = 0;
  // First a turn on the spot, so that everybody around has been seen once.
  for (int k = 0; k < 8; ++k) s.Cycle([] { Skill::action.turn(60.0f); });
  const int holding_from = wm::situation.CurrentTime;
  for (int k = 0; k < 300; ++k) {
    s.Cycle([] {
      wm::Self.is_goalie = false;  // uniform 1, but playing as a field player here
      Agent::mediator.ResetBuffer();
      wm::FieldInfo.SetArounds();
      Command hold;
      hold.stay(360.0f);  // the body is free to turn
      Agent::mediator.enroll(hold, Action_hold_ball, 1.0f);
      Perceptron::visualsystem.DoVisualDecision();
      Agent::mediator.mediation();
    });
    if (k < 5) continue;
    ++counted;
    if (wm::ball.conf >= ClientParam::min_valid_conf) ++trusted;
  }
  EXPECT_GE(trusted, counted * 95 / 100);
  // A player out of view is not taken as missed (lost) when it merely stands beyond the
  // view's edge, so the look goes round by the staleness of what it knows.
  for (int n : {2, 3, 4, 5, 12, 13, 14, 15}) {
    const Player& p = wm::GetPlayer(n);
    EXPECT_TRUE(p.known) << n;
    EXPECT_GT(p.last_seen_time, holding_from) << n;
  }
}

}  // namespace
