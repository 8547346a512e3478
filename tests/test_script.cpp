// The scripted own restarts: zones, receive points, the kicker's look-over and pass,
// the receiver, the corner support, the script's life over the cycles, the own
// kick-off and the placements; and an own kick-in taken on the server model.
#include "decision/Script.h"
#include "support/self_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "runtime/serverparam.h"
#include "servermodel/model.h"
#include "setplay_fixture.h"
#include "support/udp_sink.h"

namespace {

using testsupport::PlaceBall;

class ScriptTest : public SetPlayScene {
 protected:
  MySetPlay& play() { return Agent::script.mysetplay; }
};

TEST_F(ScriptTest, ZonesAreTestedInFrontOfTheOwnGoalFirstThenTheMiddle) {
  struct Case {
    float x, y;
    int zone;
  } cases[] = {
      {0, 0, 0},      {12, 12, 0},    {-36, 19, 7},  {-36, 20, 2},   {-40, -19.9f, 7}, {-15, -1, 3},
      {-15.01f, -1, 1}, {12.01f, 0, 4}, {25, 3, 6},  {25, -3, 5},    {24.9f, -30, 3},  {-35.9f, 0, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(MySetPlay::Zone(TVector<float>(c.x, c.y)), c.zone) << c.x << "," << c.y;
}

TEST_F(ScriptTest, ReceivePointLiesTowardTheAxisOrNearTheCornerOrOnTowardTheGoal) {
  struct Case {
    float bx, by, rx, ry;
  } cases[] = {
      {20, 34, 26, 32},   {35, -34, 30, -29}, {48, 33, 46, 27},
      {45, -33, 43, -27}, {0, 0, 6, -2},      {-10, -5, -4, -3},  {49, 0, 44, -5},
  };
  for (const Case& c : cases) {
    PlaceBall(c.bx, c.by);
    const TVector<float> r = play().getrecvec();
    EXPECT_NEAR(r.x, c.rx, 1e-4f) << c.bx << "," << c.by;
    EXPECT_NEAR(r.y, c.ry, 1e-4f) << c.bx << "," << c.by;
  }
  // A receive point off the pitch (a ball reported beyond the touch line): 7 m on
  // toward the opponent goal's centre.
  PlaceBall(0.0f, 37.0f);
  const TVector<float> want = TVector<float>(0.0f, 37.0f) + (TVector<float>(52.5f, 0.0f) - TVector<float>(0.0f, 37.0f)).Normalize() * 7.0f;
  EXPECT_NEAR(play().getrecvec().x, want.x, 1e-4f);
  EXPECT_NEAR(play().getrecvec().y, want.y, 1e-4f);
}

// A free kick in the middle: role 6 goes to the ball, looks over R from both sides,
// faces it, waits for role 9, then passes at 1.5.
TEST_F(ScriptTest, MiddleFreeKickTakerLooksOverTheReceivePointAndPassesWhenTheReceiverIsThere) {
  Be(6);
  Mode(PM_My_Free_Kick, 100, 110);
  PlaceSelf(-0.6f, 0.0f, 180.0f);
  PlaceBall(0.6f, 0.0f);
  ASSERT_TRUE(wm::ball.kickable);
  const TVector<float> R(6.0f, -2.0f);
  const float dir = (R - wm::Self.pos).Angle();
  ASSERT_TRUE(Agent::script.enroll(ST_MySetPlay));
  EXPECT_FALSE(Agent::script.enroll(ST_MySetPlay));  // one at a time

  // Step 1 takes the ball as the target, step 2 finds it kickable.
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_EQ(play().step, 3);
  // Then a turn to R + 30, R - 30 and R in turn, each once the body points there.
  for (float offset : {30.0f, -30.0f, 0.0f}) {
    Agent::mediator.ResetBuffer();
    EXPECT_TRUE(Agent::script.trytorun());
    const PrioredCommand c = Best();
    ASSERT_EQ(c.type, CMD_turn) << offset;
    EXPECT_NEAR(TurnAim(c), NormalizeAngle(dir + offset), 0.5f);
    wm::Self.bodyfacing = NormalizeAngle(dir + offset);
  }
  // Facing R with role 9 away: the script ends, and starts over once enrolled again.
  PlaceMate(9, 20.0f, 0.0f);
  Agent::mediator.ResetBuffer();
  EXPECT_FALSE(Agent::script.trytorun());
  EXPECT_FALSE(Agent::script.active);
  ASSERT_TRUE(Agent::script.enroll(ST_MySetPlay));
  EXPECT_EQ(play().step, 1);
  // Again to the ball and the look-over; with role 9 at R the pass follows.
  wm::Self.bodyfacing = 180.0f;
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_TRUE(Agent::script.trytorun());
  for (float offset : {30.0f, -30.0f, 0.0f}) {
    Agent::mediator.ResetBuffer();
    EXPECT_TRUE(Agent::script.trytorun());
    wm::Self.bodyfacing = NormalizeAngle(dir + offset);
  }
  PlaceMate(9, 6.5f, -2.5f, 0.7f);
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_EQ(play().step, 7);
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_EQ(Best().type, CMD_kick);
}

TEST_F(ScriptTest, KickerTurnsRoundWhileTheBallIsLostAndKicksAnywayLate) {
  Be(6);
  Mode(PM_My_Free_Kick, 100, 110);
  PlaceSelf(-0.6f, 0.0f, 10.0f);
  PlaceBall(0.6f, 0.0f);
  wm::ball.conf = 0.79f;  // lost
  Agent::script.enroll(ST_MySetPlay);
  EXPECT_TRUE(Agent::script.trytorun());
  PrioredCommand c = Best();
  ASSERT_EQ(c.type, CMD_turn);
  EXPECT_NEAR(TurnAim(c), 70.0f, 0.5f);
  EXPECT_EQ(play().step, 1);

  // Short of drop_ball_time - 30 cycles into the mode the kicker keeps waiting for its
  // receiver; from then on, with the ball in reach, it kicks at once.
  wm::ball.conf = 1.0f;
  ASSERT_EQ(ServerParam::drop_ball_time, 100);
  PlaceMate(9, 30.0f, 20.0f);  // nowhere near R
  SetCycle(169);
  EXPECT_TRUE(Agent::script.trytorun());  // step 1 -> 2
  EXPECT_TRUE(Agent::script.trytorun());  // kickable: step 3
  EXPECT_TRUE(Agent::script.trytorun());  // looks over R
  EXPECT_NE(play().step, 7);
  Agent::script = Script();
  Agent::script.enroll(ST_MySetPlay);
  SetCycle(170);
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_EQ(play().step, 7);
  PrioredCommand kick = Best();
  EXPECT_EQ(kick.type, CMD_kick);
  // Toward role 9's player, at (30, 20): 33 degrees, 23 from the body.
  EXPECT_NEAR(kick.param2, 23.2f, 3.0f);
  // With role 9's player out of sight the kick still goes where the world model has
  // him, not toward R = (6, -2) (-17 degrees, 27 from the body).
  wm::MyTeam[8].conf = 0.0f;
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(Agent::script.trytorun());
  kick = Best();
  EXPECT_EQ(kick.type, CMD_kick);
  EXPECT_NEAR(kick.param2, 23.2f, 3.0f);
  // The same late at step 3 without the ball in reach: step 7 from the next call.
  Agent::script = Script();
  Agent::script.enroll(ST_MySetPlay);
  play().step = 3;
  wm::ball.kickable = false;
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_EQ(play().step, 7);
}

TEST_F(ScriptTest, ReceiverRunsToTheReceivePointAndWaits) {
  Be(9);
  Mode(PM_My_Free_Kick, 100, 110);
  PlaceSelf(15.0f, 5.0f, 0.0f);
  PlaceBall(-15.0f, -5.0f);  // the ball at (0, 0): R = (6, -2)
  Agent::script.enroll(ST_MySetPlay);
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_EQ(play().step, 2);
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_NE(Best().type, CMD_none);  // on its way
  EXPECT_EQ(play().step, 2);
  wm::Self.pos = TVector<float>(6.5f, -2.0f);
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_EQ(play().step, 3);
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(Agent::script.trytorun());
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
}

// The kicker walks to the ball, and the receiver to R, at 0.5 m a cycle while that
// arrives 20 cycles before the restart is due (drop_ball_time 100: elapsed 70); from
// farther or later they run faster, up to 1.0.
TEST_F(ScriptTest, KickerAndReceiverRunFasterWhenTheWalkWouldComeTooLate) {
  ASSERT_EQ(ServerParam::drop_ball_time, 100);
  struct Case {
    int role;     // 6 kicks, 9 receives (zone 0)
    float x;      // where the player stands on the line y = 0, facing +x
    int elapsed;
    float speed;  // the speed its dash asks for
  } cases[] = {
      {6, -10.0f, 10, 0.5f},   // 10 m to the ball, 40 cycles: the walk
      {6, -30.0f, 10, 0.75f},  // 30 m in 40 cycles
      {6, -30.0f, 40, 1.0f},   // 30 m in 10 cycles: as fast as it goes
      {6, -10.0f, 50, 1.0f},   // nothing left
      {9, -14.0f, 10, 0.5f},   // 20 m to R
      {9, -34.0f, 10, 1.0f},   // 40 m in 40 cycles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "role " << c.role << " x " << c.x << " elapsed " << c.elapsed);
    Agent::script = Script();
    Agent::mediator.ResetBuffer();
    Be(c.role);
    Mode(PM_My_Free_Kick, 100, 100 + c.elapsed);
    PlaceSelf(c.x, 0.0f, 0.0f);
    // Under way at 0.45 along +x, so that the dash for any speed up to 1.0 stays below
    // the power limit.
    wm::Self.vel = TVector<float>(0.45f, 0.0f);
    wm::Self.speed = 0.45f;
    wm::Self.vel_dir = 0.0f;
    PlaceBall(-c.x, 0.0f);  // the ball at (0, 0); R = (6, -2)
    Agent::script.enroll(ST_MySetPlay);
    EXPECT_TRUE(Agent::script.trytorun());  // step 1 -> 2
    Agent::mediator.ResetBuffer();
    EXPECT_TRUE(Agent::script.trytorun());
    const PrioredCommand best = Best();
    ASSERT_EQ(best.type, CMD_dash);
    EXPECT_NEAR(0.45f + best.param1 * Skill::action.Dashrate(), c.speed, 0.01f);
  }
}

// A kick-in 28 cycles before the half ends, for the right inside midfielder (role 8),
// who stands 35 m away: within 30 cycles of the restart falling due the field player
// nearest to the ball runs to take it instead; nobody else does, nor anyone while the
// kicker can still come.
TEST_F(ScriptTest, NearestPlayerTakesTheRestartWhenTheKickerCannotComeInTime) {
  const int half = ServerParam::half_time;
  ServerParam::half_time = 1000;
  struct Case {
    int role, now;
    float kicker_x;     // where role 8 stands (conf 1): at y = 8, or at y = 24 when near
    bool nearer_mate;   // number 4 stands 2 m from the ball
    bool runs;
  } cases[] = {
      {9, 1975, -36.0f, false, true},   // 15 cycles left, the kicker 35 m off
      {11, 1975, -36.0f, false, true},  // the receiver itself is nearest
      {9, 1975, -36.0f, true, false},   // someone is nearer
      {9, 1975, -12.0f, false, false},  // the kicker 10 m off can still come
      {9, 1950, -36.0f, false, false},  // 40 cycles left: the kicker still has time
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "role " << c.role << " now " << c.now << " kicker x " << c.kicker_x);
    Agent::script = Script();
    Agent::mediator.ResetBuffer();
    Be(c.role);
    Mode(PM_My_Kick_In, 1972, c.now);
    PlaceSelf(-5.0f, 28.0f, 0.0f);
    PlaceBall(-7.0f, 6.0f);  // the ball at (-12, 34): zone 4, kicker 8, receiver 11
    for (int n = 1; n <= 11; ++n) wm::MyTeam[n - 1].conf = 0.0f;
    PlaceMate(8, c.kicker_x, c.kicker_x < -20.0f ? 8.0f : 24.0f);
    if (c.nearer_mate) PlaceMate(4, -12.0f, 32.0f);
    Agent::script.enroll(ST_MySetPlay);
    Agent::script.trytorun();
    Agent::mediator.ResetBuffer();
    Agent::script.trytorun();
    const bool to_ball = play().step >= 2 && play().run.target == wm::ball.pos;
    EXPECT_EQ(to_ball, c.runs);
  }
  ServerParam::half_time = half;
}

TEST_F(ScriptTest, WaitingPlayerProposesNothingAndOthersPlayTheFormation) {
  Mode(PM_My_Free_Kick, 100, 110);
  PlaceSelf(-5.0f, 10.0f, 0.0f);
  PlaceBall(5.0f, -10.0f);  // the ball at (0, 0): zone 0, waiting role 7
  Be(7);
  EXPECT_TRUE(play().LetMeDoIt());
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
  Be(3);
  EXPECT_FALSE(play().LetMeDoIt());
}

TEST_F(ScriptTest, FreeKickNearTheCornerIsPlayedAsACornerAtTheHarderPass) {
  Mode(PM_My_Free_Kick, 100, 110);
  PlaceSelf(44.4f, -33.0f, 0.0f);
  PlaceBall(0.6f, 0.0f);  // (45, -33)
  Be(10);
  PlaceMate(7, 43.0f, -27.0f);
  play().step = 7;
  EXPECT_TRUE(play().LetMeDoIt());
  EXPECT_NEAR(play().R.x, 43.0f, 1e-4f);
  EXPECT_NEAR(play().R.y, -27.0f, 1e-4f);
  const PrioredCommand c = Best();
  ASSERT_EQ(c.type, CMD_kick);
  // A single kick of 2.7 from a ball at rest needs far more power than one of 1.5.
  EXPECT_GT(c.param1, 80.0f);
}

TEST_F(ScriptTest, CornerSupportShuttlesBetweenTwoPointsBehindTheBall) {
  Mode(PM_My_Corner_Kick, 100, 110);
  Be(9);
  PlaceSelf(0.0f, 0.0f, 0.0f);
  wm::ball.pos = TVector<float>(51.5f, 33.0f);
  wm::ball.conf = 1.0f;
  const float c = CosDeg(35.0f), w = -SinDeg(35.0f);
  const TVector<float> R(49.5f, 27.0f), B(51.5f - 7 * c, 33.0f + 7 * w), E(51.5f - 13 * c, 33.0f + 13 * w);
  struct Step {
    TVector<float> at;
    int step_after;
  } steps[] = {{R, 2}, {B, 3}, {E, 4}, {E, 5}, {E, 6}, {E, 7}, {E, 2}};
  play().step = 1;
  for (const Step& s : steps) {
    wm::Self.pos = s.at;
    EXPECT_TRUE(play().LetMeDoIt());
    EXPECT_EQ(play().step, s.step_after);
  }
}

TEST_F(ScriptTest, OwnKickOffMovesOnlyTheCentreForwardWhoKicksAtTheBall) {
  Mode(PM_My_Kick_Off, 0, 1);
  PlaceSelf(-0.4f, 0.0f, 0.0f);
  PlaceBall(0.4f, 0.0f);
  for (int role = 2; role <= 11; ++role) {
    Be(role);
    Agent::mediator.ResetBuffer();
    EXPECT_FALSE(play().LetMeDoIt()) << role;
    EXPECT_EQ(Agent::mediator.CommandCount() > 0, role == 9) << role;
  }
  Be(9);
  Agent::mediator.ResetBuffer();
  play().LetMeDoIt();
  EXPECT_EQ(Best().type, CMD_kick);
}

TEST_F(ScriptTest, ScriptEndsInPlayOnAndOutsideTheOwnSetPlay) {
  Be(9);
  Mode(PM_My_Kick_In, 100, 110);
  Agent::script.enroll(ST_MySetPlay);
  wm::situation.PlayMode = PM_Their_Kick_In;
  EXPECT_FALSE(Agent::script.trytorun());
  EXPECT_FALSE(Agent::script.active);
  EXPECT_EQ(Agent::script.kind, ST_None);
  EXPECT_TRUE(Agent::script.enroll(ST_RunToAPoint, 10.0f, 10.0f));
  wm::situation.PlayMode = PM_My_Kick_In;
  EXPECT_TRUE(Agent::script.trytorun());  // still walking there
  wm::Self.pos = TVector<float>(10.0f, 10.0f);
  EXPECT_FALSE(Agent::script.trytorun());  // arrived: done
  wm::situation.PlayMode = PM_Play_On;
  EXPECT_FALSE(play().LetMeDoIt());
}

// The goalkeeper's free kick: the backs take the places that match its moves.
TEST_F(ScriptTest, GoalkeeperFreeKickPlacementFollowsTheOddThousand) {
  wm::situation.GoalieKickMode = true;
  Agent::setplay.goalie.move_count = 2;
  PlaceSelf(0.0f, 0.0f, 0.0f);
  wm::ball.pos = TVector<float>(-46.0f, 0.0f);
  wm::ball.conf = 1.0f;
  Be(2);
  // Odd thousand, first variant (mode start 1200): the left receive point, and the ball
  // placed at the left move point from elapsed 50 on.
  Mode(PM_My_Free_Kick, 1200, 1250);
  EXPECT_TRUE(play().LetMeDoIt());
  EXPECT_NEAR(wm::ball.pos.x, -38.5f, 1e-4f);
  EXPECT_NEAR(wm::ball.pos.y, -18.5f, 1e-4f);
  // Even thousand: role 2 stays, role 4 gets the ball at the right move point.
  wm::ball.pos = TVector<float>(-46.0f, 0.0f);
  Mode(PM_My_Free_Kick, 2100, 2150);
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(play().LetMeDoIt());
  EXPECT_EQ(Agent::mediator.CommandCount(), 0);
  Be(4);
  EXPECT_TRUE(play().LetMeDoIt());
  EXPECT_NEAR(wm::ball.pos.y, 18.5f, 1e-4f);
  // The counter at -1: the goal-kick placement; role 9 to the offside line - 3.
  Agent::setplay.goalie.move_count = -1;
  Be(9);
  wm::ball.pos = TVector<float>(-46.0f, 0.0f);
  Agent::mediator.ResetBuffer();
  EXPECT_TRUE(play().LetMeDoIt());
  EXPECT_GT(Agent::mediator.CommandCount(), 0);
  // Without the goalkeeper's restart the ball in front of the goal is a zone 1 / 2 kick.
  wm::situation.GoalieKickMode = false;
  Be(2);  // the zone 1 kicker (ball y <= 0)
  wm::ball.lost = true;
  play().step = 1;
  EXPECT_TRUE(play().LetMeDoIt());
  EXPECT_EQ(Best().type, CMD_turn);
}

// ---------------------------------------------------------------------------------------
// An own kick-in on the server model: the taker runs to the ball, looks over the
// receive point and passes once the receiver stands there; the ball is in play well
// before the referee would drop it.

class ScriptClosedLoop : public ScriptTest {
 protected:
  void Sense() {
    const servermodel::Player& p = model->player(me);
    MySelf& s = wm::Self;
    testsupport::SenseSelf(p);
    SetCycle(model->time());
    const servermodel::Ball& b = model->ball();
    PlaceBall(static_cast<float>(b.pos.x) - s.pos.x, static_cast<float>(b.pos.y) - s.pos.y,
              static_cast<float>(b.vel.x), static_cast<float>(b.vel.y));
    const servermodel::Player& r = model->player(mate);
    PlaceMate(10, static_cast<float>(r.pos.x), static_cast<float>(r.pos.y));
  }
  servermodel::Model* model = nullptr;
  int me = -1, mate = -1;
};

TEST_F(ScriptClosedLoop, OwnKickInIsTakenWithinTheServersTime) {
  servermodel::Config config;
  config.noise = false;
  config.kick_off_steps = 0;
  servermodel::Model m(config);
  model = &m;
  me = m.add_player("Alpha");   // number 1 of the model; plays role 7 here
  mate = m.add_player("Alpha");  // role 10, the receiver
  m.set_play_mode({servermodel::Mode::PlayOn, 0});
  m.run_steps(5);
  m.place_player(me, {5.0, -25.0}, 0.0);
  m.place_player(mate, {15.0, -20.0}, 0.0);
  m.place_ball({10.0, -34.0});
  m.set_play_mode({servermodel::Mode::KickIn, 'l'});
  Be(7);  // zone 3 (y < 0, -15 <= x < 25): kicker 7, receiver 10
  wm::situation.PlayMode = PM_My_Kick_In;
  wm::situation.ModeChangeTime = m.time();
  testsupport::UdpSink sink;
  int kicked_at = -1;
  for (int k = 0; k < 99 && kicked_at < 0; ++k) {
    Sense();
    // The receiver walks to the receive point on its own.
    const TVector<float> R = play().getrecvec();
    m.place_player(mate, {R.x, R.y}, 0.0);
    Agent::mediator.ResetBuffer();
    if (!Agent::script.trytorun() && wm::situation.JudgeGameState() == GS_Our_Set_Play)
      Agent::script.enroll(ST_MySetPlay);
    Agent::mediator.mediation();
    for (const std::string& d : sink.TakeAll()) m.receive(me, d.substr(0, d.size() - 1));
    m.step();
    if (m.play_mode().mode == servermodel::Mode::PlayOn) kicked_at = k;
  }
  ASSERT_GE(kicked_at, 0);
  EXPECT_LT(kicked_at, ServerParam::drop_ball_time);
  EXPECT_EQ(m.player(me).kick_count, 1);
  // The ball goes toward the receiver.
  m.run_steps(3);
  const servermodel::Ball& b = m.ball();
  const double to_mate = std::hypot(b.pos.x - m.player(mate).pos.x, b.pos.y - m.player(mate).pos.y);
  EXPECT_LT(to_mate, 10.0);
  EXPECT_GT(b.pos.y, -34.0);
}

}  // namespace
