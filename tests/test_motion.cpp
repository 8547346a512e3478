// Motion primitives and stamina control: single decisions against hand-worked values,
// and closed loops on the server model with noise off, the agent's state taken from the
// model's ground truth each cycle.
#include "skills/motion.h"
#include "support/self_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/serverparam.h"
#include "servermodel/model.h"
#include "skills/skill.h"
#include "skills/stamincontrol.h"
#include "support/udp_sink.h"
#include "worldmodel/formationset.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::UdpSink;

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wm::SetCurrentCycle(5);
    testsupport::ResetSelf();
    wm::PitchInfo.Initialize(false);
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    wm::ball.conf = 0.0f;
    Agent::MyNumber = 1;
    // The power range the server announces (its compiled default is -30).
    saved_min_power_ = ServerParam::min_power;
    ServerParam::min_power = -100.0f;
    Skill::action.PreProcess();
  }
  void TearDown() override {
    ServerParam::min_power = saved_min_power_;
    wm::SetCurrentCycle(0);
  }
  Behaviors& b = Agent::motion;

 private:
  float saved_min_power_ = 0.0f;
};

TEST_F(MotionTest, GoToTurnsOrDashesByDistanceTolerance) {
  // At 0.3 m the tolerance is 15 - 8 e^-0.06 = 7.47 degrees.
  struct Case {
    float distance, direction;  // of the point from the agent
    float speed;
    CMDType type;
    float param;
  } cases[] = {
      {0.1f, 0, 1.0f, CMD_none, 0},     // already there
      {0.3f, 7.0f, 1.0f, CMD_dash, 100},
      {0.3f, 8.0f, 1.0f, CMD_turn, 8.0f},
      {20.0f, 14.0f, 1.0f, CMD_dash, 100},  // far away the tolerance is near 15
      {20.0f, 16.0f, 1.0f, CMD_turn, 16.0f},
      // A negative speed backs towards the point: face away, dash backward.
      {5.0f, 180.0f, -0.5f, CMD_dash, ServerParam::min_power},
      {5.0f, 0.0f, -0.5f, CMD_turn, -180.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance + c.direction / 1000);
    const TVector<float> point = TVector<float>(c.distance, 0).Rotate(c.direction);
    Command cmd;
    cmd.dash(1);
    const bool built = b.go_to(point, c.speed, cmd);
    EXPECT_EQ(built, c.type != CMD_none);
    EXPECT_EQ(cmd.type, c.type);
    if (c.type == CMD_dash) {
      EXPECT_NEAR(cmd.param1, c.param, 1e-3);
    }
    if (c.type == CMD_turn) {
      EXPECT_NEAR(NormalizeAngle(cmd.param2), c.param, 1e-3);
    }
  }
  // Off the pitch and its margin: nothing.
  Command cmd;
  EXPECT_FALSE(b.go_to(TVector<float>(70, 0), 1.0f, cmd));
  EXPECT_EQ(cmd.type, CMD_none);
}

TEST_F(MotionTest, RunPowerForTheWantedSpeedChange) {
  // Dash rate 0.006 at effort 1. A forward push takes change / 0.006; a backward one
  // (braking, or running backward) is carried out at 0.7 only and takes change / 0.0042.
  struct Case {
    const char* what;
    float speed, vel_dir;  // own speed and its direction (body 0)
    float wanted;
    float power;
  } cases[] = {
      {"brake from 0.5 forward: -119, clipped", 0.5f, 0.0f, 0.0f, -100.0f},
      {"brake from 0.21 forward", 0.21f, 0.0f, 0.0f, -50.0f},
      {"slow from 0.5 to 0.2", 0.5f, 0.0f, 0.2f, -71.428574f},
      {"backward from rest", 0.0f, 0.0f, -0.3f, -71.428574f},
      {"more backward from 0.1 backward", 0.1f, 180.0f, -0.3f, -47.619049f},
      {"forward from 0.1 backward: (0.2 + 0.1) / 0.006", 0.1f, 180.0f, 0.2f, 50.0f},
      {"forward from 0.3 forward: 117, clipped", 0.3f, 0.0f, 1.0f, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wm::Self.speed = c.speed;
    wm::Self.vel_dir = c.vel_dir;
    Command cmd;
    b.run(c.wanted, cmd);
    EXPECT_EQ(cmd.type, CMD_dash);
    EXPECT_NEAR(cmd.param1, c.power, 1e-3);
  }
}

TEST_F(MotionTest, NeckAndTurnClips) {
  Command cmd;
  // The neck goes no farther than its range from the body: 120 off -> 90.
  wm::Self.neckangle = 10.0f;
  b.turn_neck_to(120.0f, 0.0f, cmd);
  EXPECT_EQ(cmd.type, CMD_turn_neck);
  EXPECT_FLOAT_EQ(cmd.param2, 80.0f);
  // turn_to gives the turn actually made, limited by the speed.
  wm::Self.speed = 0.5f;
  const float made = b.turn_to(170.0f, cmd);
  EXPECT_NEAR(made, 180.0f / 3.5f, 1e-3);
  EXPECT_NEAR(cmd.param2, 180.0f, 1e-3);
}

TEST_F(MotionTest, GoingRoundOneBlockerOnly) {
  // Two confident teammates on the path one step ahead: only the nearer one counts.
  wm::Self.pos = TVector<float>(0, 0);
  Player& mate = wm::MyTeam[1];
  Player& second = wm::MyTeam[2];
  mate.pos = TVector<float>(1.0f, 0.2f);  // below the path's line (y > 0 is "above")
  mate.conf = 1.0f;
  second.pos = TVector<float>(1.1f, -0.1f);
  second.conf = 1.0f;
  wm::FieldInfo.SetArounds();
  Command cmd;
  ASSERT_TRUE(b.circumambulate(TVector<float>(20, 0), 1.0f, cmd));
  // The path turns by -45 for the first (its position passes the half-plane test).
  EXPECT_EQ(cmd.type, CMD_turn);
  EXPECT_NEAR(NormalizeAngle(cmd.param2), -45.0f, 1e-3);
  // An unconfident one is ignored: straight on.
  mate.conf = 0.5f;
  second.conf = 0.5f;
  wm::FieldInfo.SetArounds();
  ASSERT_TRUE(b.circumambulate(TVector<float>(20, 0), 1.0f, cmd));
  EXPECT_EQ(cmd.type, CMD_dash);
  mate.conf = second.conf = 0.0f;
  // Players seen without their number stand in the way as well: a teammate turns the
  // path by -45, an opponent (the teammates clear) by +45 from the other side.
  struct Case {
    UnknownPlayerList* list;
    TVector<float> at;
    float turn;
  } cases[] = {{&wm::UnknownMyPlayerList, TVector<float>(1.0f, 0.2f), -45.0f},
               {&wm::UnknownTheirPlayerList, TVector<float>(1.0f, -0.2f), 45.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turn);
    ASSERT_NE(testsupport::PlaceAnonymous(*c.list, c.at), nullptr);
    wm::FieldInfo.SetArounds();
    ASSERT_TRUE(b.circumambulate(TVector<float>(20, 0), 1.0f, cmd));
    c.list->clear();
    EXPECT_EQ(cmd.type, CMD_turn);
    EXPECT_NEAR(NormalizeAngle(cmd.param2), c.turn, 1e-3);
  }
  wm::FieldInfo.SetArounds();
}

TEST_F(MotionTest, ProposingFormsEnrollWithTheirKinds) {
  Agent::mediator.ResetBuffer();
  b.smartgoto(TVector<float>(20, 0), 1.0f);
  PrioredCommand best;
  Agent::mediator.Getbestaction(best);
  EXPECT_EQ(best.action_type, Action_smartgoto);
  EXPECT_FLOAT_EQ(best.priority, 0.8f);
  Agent::mediator.ResetBuffer();
  b.go_to(TVector<float>(20, 0), 1.0f);
  Agent::mediator.Getbestaction(best);
  EXPECT_EQ(best.action_type, Action_other);
  EXPECT_FLOAT_EQ(best.priority, 1.0f);
  // Within the stop distance nothing is proposed; a kind-none proposal otherwise.
  Agent::mediator.ResetBuffer();
  EXPECT_FALSE(b.go_to(TVector<float>(0.5f, 0), 1.0f, 1.0f));
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
  EXPECT_FALSE(b.go_to(TVector<float>(0.1f, 0), 1.0f));
  EXPECT_EQ(Agent::mediator.CommandCount(), 1);
  Agent::mediator.ResetBuffer();
}

// ---------------------------------------------------------------------------------------
// Closed loops on the server model
// ---------------------------------------------------------------------------------------

class ClosedLoop : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    servermodel::Config config;
    config.noise = false;
    config.kick_off_steps = 0;
    model = new servermodel::Model(config);
    me = model->add_player("Alpha");
    model->set_play_mode({servermodel::Mode::PlayOn, 0});
  }
  void TearDown() override {
    delete model;
    MotionTest::TearDown();
  }
  // The agent's state from the model, as a perfect world model would give it.
  void Sense() {
    const servermodel::Player& p = model->player(me);
    MySelf& s = wm::Self;
    testsupport::SenseSelf(p);
    s.effort = static_cast<float>(p.effort);
    s.decay = s.player_decay;
    wm::SetCurrentCycle(model->time() + 1000 * cycles_);
    Skill::action.PreProcess();
  }
  // Everything sent this cycle goes to the model, which then steps.
  void Act() {
    for (const std::string& d : sink.TakeAll()) model->receive(me, d.substr(0, d.size() - 1));
    model->step();
    ++cycles_;
  }
  float DistanceTo(const TVector<float>& point) const {
    const servermodel::Player& p = model->player(me);
    return std::hypot(static_cast<float>(p.pos.x) - point.x, static_cast<float>(p.pos.y) - point.y);
  }

  servermodel::Model* model = nullptr;
  int me = -1;
  int cycles_ = 0;
  UdpSink sink;
};

TEST_F(ClosedLoop, GoToReachesThePointInTheCyclesDashAndTurnGive) {
  struct Case {
    float x, y, body;  // start
    float tx, ty;      // target
    int max_cycles;    // one turn, accelerating to 1.0 m/cycle, then the distance
  } cases[] = {
      // 20 m straight ahead at up to 1.0 m a cycle (0.6 / (1 - 0.4)): about 22 cycles.
      {-10, 0, 0, 10, 0, 24},
      // Behind: one turn of up to 180 degrees standing, then 15 m.
      {0, 0, 0, -15, 0, 19},
      // Diagonal, 25 m, a turn first. Arriving at full speed the prediction passes the
      // point, so the agent turns back for the last few decimetres.
      {-20, -10, 90, 0, 5, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tx);
    model->place_player(me, {c.x, c.y}, c.body);
    const TVector<float> target(c.tx, c.ty);
    int used = 0;
    for (; used < 200; ++used) {
      Sense();
      Command cmd;
      if (!Agent::motion.go_to(target, 1.0f, cmd)) break;
      Skill::action.execute(cmd);
      Act();
    }
    EXPECT_LE(used, c.max_cycles);
    // Stopped within the tolerance of the prediction, and close to the point.
    EXPECT_LT(DistanceTo(target), 1.2f);
    // A straight run needs no more than the distance at top speed plus the start.
    const float d = std::hypot(c.tx - c.x, c.ty - c.y);
    EXPECT_GE(used, static_cast<int>(d / 1.05f) - 1);
  }
}

TEST_F(ClosedLoop, TurnToFacesTheDirectionInOneCycleStanding) {
  model->place_player(me, {0, 0}, 0);
  const float targets[] = {170.0f, -90.0f, 45.0f, -179.0f};
  for (float t : targets) {
    Sense();
    Command cmd;
    Agent::motion.turn_to(t, cmd);
    Skill::action.execute(cmd);
    Act();
    EXPECT_NEAR(NormalizeAngle(static_cast<float>(model->player(me).body_deg()) - t), 0.0f, 0.5f) << t;
  }
}

TEST_F(ClosedLoop, BackwardRunsAndBrakesGetTheSpeedTheyAskFor) {
  // The server pushes a backward dash at 0.7 of the forward one. Standing, run(-0.3)
  // asks for 71.4 backward (0.3 / 0.0042): every cycle the agent moves 0.3 back, from
  // rest and then from the decayed 0.12 (42.9 backward), without turning. (Away from
  // the ball at the centre spot.)
  model->place_player(me, {-10, 5}, 0);
  for (int k = 0; k < 5; ++k) {
    Sense();
    const float x = wm::Self.pos.x;
    Command cmd;
    Agent::motion.run(-0.3f, cmd);
    Skill::action.execute(cmd);
    Act();
    EXPECT_NEAR(static_cast<float>(model->player(me).pos.x) - x, -0.3f, 1e-3f) << "cycle " << k;
    EXPECT_NEAR(model->player(me).pos.y, 5.0, 1e-6);
    EXPECT_NEAR(model->player(me).body_deg(), 0.0, 1e-6);
  }
  // Full dashes forward, up to 0.6 / (1 - 0.4) = 1.0 a cycle (sensed after the decay as
  // 0.4), then run(0): a backward dash of 0.4 / 0.0042 = 95.2 takes all of it, and the
  // agent stops where it stands.
  model->place_player(me, {-20, 5}, 0);
  for (int k = 0; k < 8; ++k) {
    Sense();
    Command cmd;
    Agent::motion.run(1.05f, cmd);
    Skill::action.execute(cmd);
    Act();
  }
  Sense();
  ASSERT_NEAR(wm::Self.speed, 0.4f, 1e-3f);
  const float x = wm::Self.pos.x;
  Command cmd;
  Agent::motion.run(0.0f, cmd);
  EXPECT_NEAR(cmd.param1, -95.24f, 0.1f);
  Skill::action.execute(cmd);
  Act();
  EXPECT_NEAR(static_cast<float>(model->player(me).pos.x), x, 2e-3f);
  EXPECT_NEAR(model->player(me).vel.x, 0.0, 1e-3);
}

TEST_F(ClosedLoop, DashLimitsKeepStaminaAboveTheEffortThresholdInALongRun) {
  // Running between two points at full speed for 1500 cycles: the dash limits never let
  // the stamina fall below effort_dec_thr x stamina_max, so the effort never drops.
  model->place_player(me, {-30, 0}, 0);
  const TVector<float> ends[2] = {TVector<float>(-30, 0), TVector<float>(30, 0)};
  int leg = 1;
  double lowest = 1e9;
  const double threshold = ServerParam::effort_dec_thr * ServerParam::stamina_max;
  for (int k = 0; k < 1500; ++k) {
    Sense();
    Command cmd;
    if (!Agent::motion.go_to(ends[leg], 1.0f, cmd)) {
      leg = 1 - leg;
      Agent::motion.go_to(ends[leg], 1.0f, cmd);
    }
    Skill::action.execute(cmd);
    Act();
    lowest = std::min(lowest, model->player(me).stamina);
    ASSERT_GE(model->player(me).stamina, threshold) << "cycle " << k;
  }
  EXPECT_DOUBLE_EQ(model->player(me).effort, 1.0);
  EXPECT_LT(lowest, threshold + 200);  // the run did use the stamina down to the limit
}

TEST_F(ClosedLoop, MissAccountingWhenTheModelDropsACommand) {
  // Two body commands in one cycle: the model executes the first only, and the next
  // sense_body tells the agent that a dash was missed.
  std::string sense;
  model->set_sender([&](int id, const std::string& text) {
    if (id == me && text.rfind("(sense_body", 0) == 0) sense = text;
  });
  model->place_player(me, {0, 0}, 0);
  Perceptron::sensory.Initialize();
  Skill::action.dash_count = Skill::action.turn_count = 0;
  Skill::action.turn_neck_count = Skill::action.kick_count = 0;
  Skill::action.say_count = Skill::action.tackle_count = 0;
  model->step();
  ASSERT_FALSE(sense.empty());
  int t = model->time();
  wm::situation.CurrentTime = t;
  wm::SetCurrentCycle(t);
  Perceptron::sensory.Parse(sense.c_str());
  Skill::action.ActionsInvalidation();
  Skill::action.PreProcess();
  Skill::action.dash(50);
  Skill::action.dash(60);
  for (const std::string& d : sink.TakeAll()) model->receive(me, d.substr(0, d.size() - 1));
  model->step();
  t = model->time();
  wm::situation.CurrentTime = t;
  wm::SetCurrentCycle(t);
  Perceptron::sensory.Parse(sense.c_str());
  testing::internal::CaptureStdout();
  Skill::action.ActionsInvalidation();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Miss 1 dashes"), std::string::npos) << out;
  EXPECT_FALSE(Skill::action.Valid(CMD_dash));
  EXPECT_EQ(Skill::action.DashEffect(t - 1), TVector<float>());
  EXPECT_EQ(Skill::action.dash_count, 1);
}

// ---------------------------------------------------------------------------------------
// Stamina control
// ---------------------------------------------------------------------------------------

TEST(Stamincontrol, StaminaFactorTable) {
  Stamincontrol s;
  struct Case {
    float stamina, factor;
  } cases[] = {{8000, 1.0f}, {6500.01f, 1.0f}, {6500, 1.0f}, {5000.5f, 0.7001f}, {5000, 0.6f},
               {4000, 0.4f}, {3500, 0.3f},     {3000, 0.2f}, {2601, 0.2f},     {2600, 0.0f}, {0, 0.0f}};
  for (const Case& c : cases) EXPECT_NEAR(s.stmreduce(c.stamina), c.factor, 1e-4) << c.stamina;
}

TEST(Stamincontrol, DistanceFactorIsContinuous) {
  Stamincontrol s;
  for (bool attacking : {true, false}) {
    for (float edge : {15.0f, 20.0f, 25.0f, 30.0f, 35.0f, 40.0f}) {
      EXPECT_NEAR(s.attreduce(edge - 1e-3f, attacking), s.attreduce(edge, attacking), 1e-3)
          << edge << " " << attacking;
    }
    EXPECT_FLOAT_EQ(s.attreduce(0, attacking), 1.0f);
  }
  EXPECT_FLOAT_EQ(s.attreduce(60, true), 0.35f);
  EXPECT_FLOAT_EQ(s.attreduce(60, false), 0.6f);
}

TEST_F(MotionTest, ReducedSpeedsByRoleKindAndMode) {
  Stamincontrol& s = Agent::scontrol;
  wm::ball.pos = TVector<float>(0, 0);
  wm::Self.pos = TVector<float>(0, 0);
  wm::Self.stamina = 8000;  // S = 1
  const float a = std::min(std::max(wm::formationset.GetActivity(Agent::MyNumber).attackness, 0.05f), 1.0f);
  std::strcpy(wm::Self.rolename, "LD");
  wm::situation.gamestate = GS_Play_On;
  // A back in defence during play on keeps the asked speed.
  EXPECT_FLOAT_EQ(s.reducespeed(TVector<float>(-10, 0), 0.9f, Action_positioning_defense, 0), 0.9f);
  // The same back on a formation run off play on: v x 0.6 S x (0.8 a + 0.2) x S.
  wm::situation.gamestate = GS_Before_Kick_Off;
  wm::Self.stamina = 4500;  // S = 0.5
  EXPECT_NEAR(s.reducespeed(TVector<float>(5, 0), 1.0f, Action_positioning_offense, 1),
              0.6f * 0.5f * (0.8f * a + 0.2f) * 0.5f, 1e-5);
  // Defence off play on ignores the asked speed.
  EXPECT_NEAR(s.reducespeed(TVector<float>(5, 0), 0.1f, Action_positioning_defense, 0), 0.4f, 1e-5);
  // A midfielder, play on, target 10 m from the ball, stamina 3500: the distance factor
  // 1.0 beats S = 0.3.
  std::strcpy(wm::Self.rolename, "LM");
  wm::situation.gamestate = GS_Play_On;
  wm::Self.stamina = 3500;
  EXPECT_NEAR(s.reducespeed(TVector<float>(10, 0), 1.0f, Action_positioning_offense, 1),
              0.8f * a + 0.2f, 1e-5);
  // A forward going back more than 3 m is held to 0.4.
  std::strcpy(wm::Self.rolename, "CF");
  wm::Self.stamina = 8000;
  EXPECT_FLOAT_EQ(s.reducespeed(TVector<float>(-10, 0), 5.0f, Action_positioning_offense, 1), 0.4f);
  // Other kinds pass unchanged.
  EXPECT_FLOAT_EQ(s.reducespeed(TVector<float>(-10, 0), 0.7f, Action_positioning_offside, 0), 0.7f);
  wm::situation.gamestate = GS_None;
  std::strcpy(wm::Self.rolename, " ");
}

// A forward in the defence during play on: offside it runs back at 1.0, onside at its
// tendency-reduced speed.
TEST_F(MotionTest, OffsideForwardRunsBackInDefence) {
  Stamincontrol& s = Agent::scontrol;
  std::strcpy(wm::Self.rolename, "CF");
  wm::situation.gamestate = GS_Play_On;
  wm::situation.BallFree = false;
  wm::Self.stamina = 8000;  // S = 1
  wm::ball.pos = TVector<float>(0, 0);  // no opponent known: the line is the ball's x
  for (Player& p : wm::TheirTeam) p.known = false;
  const float d = std::max(0.4f, std::min(std::max(wm::formationset.GetActivity(Agent::MyNumber).defendness, 0.05f), 1.0f));
  struct Case {
    float x;
    float speed;
  } cases[] = {{5.0f, 1.0f}, {-5.0f, 0.3f * d}};
  int t = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    wm::situation.CurrentTime = ++t;
    wm::SetCurrentCycle(t);
    wm::Self.pos = TVector<float>(c.x, 0);
    EXPECT_NEAR(s.reducespeed(TVector<float>(-20, 0), 0.3f, Action_positioning_defense, 0), c.speed, 1e-5);
  }
  // Onside by the line, but the opponent who sets it, 2 m ahead, may stand anywhere
  // within 3 m: it may be offside, and runs back at 0.8 whatever speed was asked.
  wm::situation.CurrentTime = ++t;
  wm::SetCurrentCycle(t);
  wm::Self.pos = TVector<float>(10, 0);
  Player& defender = wm::TheirTeam[1];
  defender.pos = TVector<float>(12, 0);
  defender.conf = 1.0f;
  defender.known = true;
  defender.active_radius = 3.0f;
  wm::FieldInfo.SetArounds();
  ASSERT_FALSE(wm::FieldInfo.IsOffside());
  EXPECT_NEAR(s.reducespeed(TVector<float>(-20, 0), 0.3f, Action_positioning_defense, 0), 0.8f, 1e-5);
  // Seen exactly, he leaves it onside.
  defender.active_radius = 0.5f;
  wm::situation.CurrentTime = ++t;
  wm::SetCurrentCycle(t);
  EXPECT_NEAR(s.reducespeed(TVector<float>(-20, 0), 0.3f, Action_positioning_defense, 0), 0.3f * d, 1e-5);
  defender.conf = 0.0f;
  defender.known = false;
  defender.active_radius = 0.0f;
  wm::FieldInfo.SetArounds();
  wm::situation.gamestate = GS_None;
  std::strcpy(wm::Self.rolename, " ");
}

}  // namespace
