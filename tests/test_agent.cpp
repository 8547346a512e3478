// The agent's cycle: the offline skip, the opponent name line, the kick-off placement
// and the arbitration that ends every cycle.
#include "decision/agent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "support/udp_sink.h"
#include "tactic/tactic.h"
#include "worldmodel/formationset.h"
#include "worldmodel/playertype.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::UdpSink;

// The own number as the process starts, before any test (or the init reply) sets it.
const int kNumberAtStart = Agent::MyNumber;

TEST(AgentStart, NoOwnNumberUntilTheInitReply) {
  // -1 names nobody until the reply names the agent.
  EXPECT_EQ(kNumberAtStart, -1);
}

// The body and neck commands among the datagrams sent: the team's message and the
// attention that close every cycle are left out.
std::vector<std::string> BodyAndNeck(const std::vector<std::string>& sent) {
  std::vector<std::string> out;
  for (const std::string& d : sent)
    if (d.rfind("(say", 0) != 0 && d.rfind("(attentionto", 0) != 0) out.push_back(d);
  return out;
}

class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetSelf();
    wm::PitchInfo.Initialize(false);
    wm::situation = Situation();
    Agent::MyNumber = 7;
    wm::SetCurrentCycle(0);
    Skill::action.PreProcess();
  }
  void TearDown() override {
    ClientParam::do_offclient = false;
    wm::SetCurrentCycle(0);
    wm::situation = Situation();
    Agent::mediator.ResetBuffer();
  }
  // A midfielder, role 7, at (-20, 0), the ball seen far away at (30, 10).
  static void Midfielder() {
    wm::Self.role = 7;
    wm::Self.SetRole(7, "MR");
    wm::Self.pos = TVector<float>(-20, 0);
    wm::Self.conf = 1.0f;
    wm::ball.pos = TVector<float>(30, 10);
    wm::ball.conf = 1.0f;
    wm::ball.known = true;
    wm::ball.lost = false;
  }
  static void Step(int t) {
    wm::SetCurrentCycle(t);
    wm::situation.CurrentTime = t;
    Skill::action.PreProcess();
  }
  UdpSink sink;
};

TEST_F(AgentTest, OfflineReplaySkipsCyclesBeforeItsWindow) {
  ClientParam::do_offclient = true;
  ClientParam::off_client_start_cycle = 500;
  wm::situation.PlayMode = PM_Play_On;
  for (int t : {0, 150, 299}) {
    wm::SetCurrentCycle(t);
    Agent::mediator.enroll(1.0f, 30.0f);  // a look left from before: not acted on
    EXPECT_EQ(Agent::behave(), 0) << t;
    EXPECT_EQ(Agent::mediator.LookCount(), 0);  // the buffers were still reset
  }
  EXPECT_TRUE(sink.TakeAll().empty());
  wm::SetCurrentCycle(300);
  EXPECT_EQ(Agent::behave(), 1);
}

TEST_F(AgentTest, OpponentNameIsPrintedOnceUpperCased) {
  struct Case {
    const char* name;
    const char* lines;  // the console lines' messages, each closed by '|'

  } cases[] = {
      {"kveldor_x", "\n| Opp is : KVELDOR_X \n|"},
      {"Qo", " Opp is : QO \n|"},
      {"vakarian", "\n| Opp is : VAKARIAN \n|"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(Perceptron::TheirTeamName, c.name);
    Agent::InitedOpp = false;
    enable_my_error = 1;
    testing::internal::CaptureStdout();
    Agent::InitOpp();
    Agent::InitOpp();  // once only
    const std::string out = testing::internal::GetCapturedStdout();
    // Each console line: the prefix, the message, a newline.
    const std::string prefix = std::string(Perceptron::MyTeamName) + " (player 7,time 0): ";
    std::string want;
    for (const char* m = c.lines; *m != '\0';) {
      const char* bar = std::strchr(m, '|');
      want += prefix + std::string(m, bar) + "\n";
      m = bar + 1;
    }
    EXPECT_EQ(out, want);
    EXPECT_EQ(Agent::InitedOpp, c.name[0] != '\0');
  }
  Perceptron::TheirTeamName[0] = '\0';
}

TEST_F(AgentTest, KickOffPlacementMovesOnTheNinthCycleThenEveryEighth) {
  wm::playertypelib.SetPlayerTypes(SOURCE_DIR "/data/roletypes.conf");
  ASSERT_TRUE(wm::formationset.SetFormation(SOURCE_DIR "/data/formation.conf"));
  wm::situation.PlayMode = PM_Before_Kick_Off;
  wm::SetCurrentCycle(0);
  wm::Self.pos = TVector<float>(-50, 30);  // far from any kick-off spot
  Agent::setplay.kickoff.move_count = 0;
  std::string moves;
  for (int k = 1; k <= 20; ++k) {
    Agent::behave();
    for (const std::string& d : sink.TakeAll())
      if (d.rfind("(move", 0) == 0) {
        moves += std::to_string(k) + " ";
        // The self model takes the move at once: the agent stands on its spot.
        EXPECT_EQ(wm::Self.pos, Agent::setplay.kickoff.GetSetPlayPos(Agent::MyNumber));
        wm::Self.pos = TVector<float>(-50, 30);  // as if pushed away again
      }
  }
  EXPECT_EQ(moves, "9 17 ");
  const TVector<float> spot = Agent::setplay.kickoff.GetSetPlayPos(7);
  EXPECT_LT(spot.x, 0.0f);
  // Standing on the spot, no move is sent any more (the team's say messages go on, and
  // the look decision may turn body and neck to look around).
  wm::Self.pos = spot;
  for (int k = 0; k < 10; ++k) Agent::behave();
  for (const std::string& d : sink.TakeAll()) EXPECT_NE(d.rfind("(move", 0), 0u) << d;
}

// The branch by game state: a field player held by its own tackle proposes nothing in play
// on; in game state 5 neither kind of player proposes anything.
TEST_F(AgentTest, DecisionBranchByGameStateAndTackle) {
  Midfielder();
  struct Case {
    const char* what;
    TeamPlayMode mode;
    bool goalie;
    bool tackling;
    bool proposes;
  } cases[] = {
      {"field player in play on", PM_Play_On, false, false, true},
      {"held by its own tackle", PM_Play_On, false, true, false},
      {"field player, no game state", PM_None, false, false, false},
      {"goalkeeper, no game state", PM_None, true, false, false},
  };
  int t = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Step(++t);
    wm::situation.PlayMode = c.mode;
    wm::Self.is_goalie = c.goalie;
    wm::Self.tackling_now = c.tackling;
    Agent::mediator.ResetBuffer();
    wm::FieldInfo.SetArounds();
    Agent::Decide();
    EXPECT_EQ(Agent::mediator.CommandCount() > 0, c.proposes);
  }
  wm::Self.is_goalie = false;
  wm::Self.tackling_now = false;
}

// The goalkeeper's branch by game state, told by what each behaviour leaves behind:
// the kick-off placement counts a cycle towards its move; the play-on keeper starts its
// interception plans afresh and, the ball far, forgets a kick-out; the defence against
// their set play forgets the kick-out alone; its own set play without a goal kick to
// take gives up the restart; in the penalty shoot-out it walks to its line 42 m out (the
// field players' walk to the centre mark, 1.4 m away, would propose nothing). The keeper
// stands at (1, 1), the ball 40 m away: every keeper behaviour that walks has somewhere
// to go.
TEST_F(AgentTest, GoalkeeperBranchByGameState) {
  struct Case {
    const char* what;
    TeamPlayMode mode;
    bool move_counted, plans_cleared, kick_out_forgotten;
    SetPlayPhase phase;
    bool proposes;
  } cases[] = {
      {"before kick-off", PM_Before_Kick_Off, true, false, false, SPP_Prepare, false},
      {"play on", PM_Play_On, false, true, true, SPP_PlayOn, true},
      {"their set play", PM_Their_Kick_In, false, false, true, SPP_PlayOn, true},
      {"our set play", PM_My_Free_Kick, false, false, false, SPP_GoalieNoRestart, true},
      {"penalty shoot-out", PM_Their_Penalty_Setup, false, false, false, SPP_Prepare, true},
      {"no game state", PM_None, false, false, false, SPP_Prepare, false},
  };
  Agent::MyNumber = 1;
  int t = 80;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Step(++t);
    wm::Self.role = 1;
    wm::Self.SetRole(1, "G");
    wm::Self.is_goalie = true;
    wm::Self.pos = TVector<float>(1, 1);
    wm::Self.conf = 1.0f;
    wm::ball.pos = TVector<float>(41, 1);
    wm::ball.distance = 40.0f;
    wm::ball.conf = 1.0f;
    wm::ball.known = true;
    wm::ball.lost = false;
    wm::ball.kickable = false;
    wm::situation.PlayMode = c.mode;
    wm::situation.setplayphase = SPP_Prepare;
    wm::situation.GoalieKickMode = false;
    Agent::setplay.kickoff.move_count = 3;
    Agent::goalie.it_count = 5;
    Agent::goalie.kicked_out = true;
    Agent::script.active = false;
    Agent::mediator.ResetBuffer();
    wm::FieldInfo.SetArounds();
    Agent::Decide();
    EXPECT_EQ(Agent::setplay.kickoff.move_count, c.move_counted ? 4 : 3);
    EXPECT_EQ(Agent::goalie.it_count, c.plans_cleared ? 0 : 5);
    EXPECT_EQ(Agent::goalie.kicked_out, !c.kick_out_forgotten);
    EXPECT_EQ(wm::situation.setplayphase, c.phase);
    EXPECT_EQ(Agent::mediator.CommandCount() > 0, c.proposes);
  }
  Agent::goalie.it_count = 0;
  Agent::goalie.kicked_out = false;
  Agent::setplay.kickoff.move_count = 0;
  wm::Self.is_goalie = false;
  Agent::MyNumber = 7;
}

// The tactic interpreter runs for field players only, in every game state, before the
// branch. Its trace: a running-tactic index no tactic has is cleared by every run (out of
// play on it stops the tactic; in play on it is out of range), so it survives a cycle
// only when the interpreter did not run.
TEST_F(AgentTest, OnlyFieldPlayersRunTheTactics) {
  Midfielder();
  const struct {
    const char* what;
    TeamPlayMode mode;
  } states[] = {
      {"before kick-off", PM_Before_Kick_Off}, {"play on", PM_Play_On},
      {"their set play", PM_Their_Kick_In},    {"our set play", PM_My_Free_Kick},
      {"penalty", PM_My_Penalty_Setup},        {"no game state", PM_None},
  };
  const int count = wm::tacticmanager.count;
  wm::tacticmanager.count = 0;
  int t = 40;
  for (bool goalie : {true, false})
    for (const auto& s : states) {
      SCOPED_TRACE(std::string(goalie ? "goalkeeper, " : "field player, ") + s.what);
      Step(++t);
      wm::situation.PlayMode = s.mode;
      wm::Self.is_goalie = goalie;
      Agent::mediator.ResetBuffer();
      Agent::script.active = false;
      wm::FieldInfo.SetArounds();
      wm::tacticmanager.running_tactic = 99;
      Agent::Decide();
      EXPECT_EQ(wm::tacticmanager.running_tactic, goalie ? 99 : -1);
    }
  wm::tacticmanager.running_tactic = -1;
  wm::tacticmanager.count = count;
  wm::Self.is_goalie = false;
  Agent::script.active = false;
  Agent::script.kind = ST_None;
}

// While an own set-play script runs, it alone decides the cycle: neither the tactic
// interpreter nor the game-state branch runs. A script that has finished (its walk has
// arrived) hands the same cycle back to the branch, which enrolls the restart script.
TEST_F(AgentTest, RunningScriptSkipsTheDecision) {
  wm::Self.role = 7;
  wm::Self.SetRole(7, "MR");
  wm::Self.pos = TVector<float>(-20, 0);
  wm::Self.conf = 1.0f;
  wm::Self.is_goalie = false;
  const struct {
    const char* what;
    TVector<float> target;  // where the running script walks
    bool decided;           // the tactic interpreter and the branch ran
  } cases[] = {
      {"walking to a far point", {10, 20}, false},
      {"standing on its point", {-20, 0}, true},
  };
  const int count = wm::tacticmanager.count;
  wm::tacticmanager.count = 0;
  int t = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Step(++t);
    wm::situation.PlayMode = PM_My_Free_Kick;
    Agent::script.active = false;
    ASSERT_TRUE(Agent::script.enroll(ST_RunToAPoint, c.target.x, c.target.y));
    wm::tacticmanager.running_tactic = 99;
    Agent::behave();
    EXPECT_EQ(wm::tacticmanager.running_tactic, c.decided ? -1 : 99);
    EXPECT_EQ(Agent::script.kind, c.decided ? ST_MySetPlay : ST_RunToAPoint);
    EXPECT_TRUE(Agent::script.active);
  }
  wm::tacticmanager.running_tactic = -1;
  wm::tacticmanager.count = count;
  Agent::script.active = false;
  Agent::script.kind = ST_None;
}

TEST_F(AgentTest, EveryCycleEndsInTheArbitration) {
  // Whatever the game state, the proposals of the cycle are sent at its end.
  const TeamPlayMode modes[] = {PM_Play_On, PM_Their_Kick_In, PM_My_Free_Kick, PM_None};
  int t = 10;
  for (TeamPlayMode mode : modes) {
    wm::situation.PlayMode = mode;
    wm::SetCurrentCycle(++t);
    Skill::action.PreProcess();
    Agent::behave();  // resets the queues first, so propose through a scheme-free path:
    sink.TakeAll();   // what the cycle itself said to the team
    Command c;
    c.dash(30);
    Agent::mediator.enroll(c, Action_other, 1.0f);
    Agent::mediator.mediation();
    // One body command, the dash; the look decision's neck turn may go with it.
    std::vector<std::string> body;
    for (const std::string& d : BodyAndNeck(sink.TakeAll()))
      if (d.rfind("(turn_neck ", 0) != 0) body.push_back(d);
    ASSERT_EQ(body.size(), 1u) << mode;
    EXPECT_EQ(body[0], std::string("(dash 30.00)", 13)) << mode;
  }
}

}  // namespace
