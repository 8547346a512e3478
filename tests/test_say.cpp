// The say decision: head items, players by priority, the range type from the room left,
// parity of speaker and cycle, and what a teammate decodes from the text on the wire.
#include "perception/auditorysystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <cstdio>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/serverparam.h"
#include "skills/skill.h"
#include "support/udp_sink.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::UdpSink;

AuditoryProcessV8& Audio() { return Perceptron::auditorysystem; }

TVector<float> g_general(0, 0);
bool g_has_general = false;
bool General(int, const TVector<float>&, TVector<float>& out) {
  out = g_general;
  return g_has_general;
}

void Reset(int me, int cycle) {
  Agent::MyNumber = me;
  wm::situation = Situation();
  wm::situation.CurrentTime = cycle;
  wm::situation.PlayMode = PM_Play_On;
  wm::SetCurrentCycle(cycle);
  for (auto* team : {wm::MyTeam, wm::TheirTeam}) {
    for (int i = 0; i < 11; ++i) {
      team[i].known = false;
      team[i].conf = 0.0f;
      team[i].active_radius = 0.0f;
      team[i].heard_pos_pending = false;
      team[i].heard_pos = TimedData<NoiseVector>();
      team[i].heard_control = false;
      team[i].heard_control_time = -1000;
      team[i].is_control_ball = false;
    }
  }
  wm::Self.known = true;
  wm::Self.conf = 1.0f;
  wm::Self.active_radius = 0.5f;
  wm::Self.pos = TVector<float>(0, 0);
  Ball& b = wm::ball;
  b.known = false;
  b.conf = 0.0f;
  b.seen_this_cycle = false;
  b.refreshed = false;
  b.lost = false;
  b.heard_pos_pending = b.heard_vel_pending = false;
  b.heard_pass_time = -1000;
  b.changes.Clear();
  Agent::mediator.last_ball_action_cycle = -1000;
  Agent::mediator.ball_leaves = false;
  wm::FieldInfo = Field();
  g_has_general = false;
  CBitAuditory::general_point = General;
}

// A ball seen this cycle whose state changed against the estimate.
void SeeBall(TVector<float> pos, TVector<float> vel, float radius = 0.5f) {
  Ball& b = wm::ball;
  b.refreshed = true;
  b.pos = pos;
  b.vel = vel;
  b.known = true;
  b.conf = 1.0f;
  b.vel_conf = 0.95f;
  b.seen_this_cycle = true;
  b.active_radius = radius;
  b.pos_time = wm::situation.CurrentTime;
}

void Know(Player& p, TVector<float> pos, float radius) {
  p.pos = pos;
  p.known = true;
  p.conf = 1.0f;
  p.active_radius = radius;
}

// The text of the say command among the datagrams sent, "" when none.
std::string SaidText(UdpSink& sink) {
  for (const std::string& d : sink.TakeAll()) {
    if (d.compare(0, 6, "(say \"") == 0) return d.substr(6, d.size() - 6 - 3);  // less "\")" and NUL
  }
  return "";
}

// The first item code of the last message written.
int HeadCode() {
  CParseBit b = Audio().SayBits;
  b.readpos = 0;
  int v = 0;
  b.Get(v, 2);
  b.Get(v, 4);
  return v;
}

class Say : public ::testing::Test {
 protected:
  void SetUp() override { ServerParam::say_msg_size = 10; }
  void TearDown() override {
    CBitAuditory::general_point = nullptr;
    ServerParam::say_msg_size = 10;
    wm::SetCurrentCycle(0);
  }
  UdpSink sink;
};

TEST_F(Say, BudgetAndRangeType) {
  struct Case {
    const char* what;
    bool general;
    TVector<float> general_point;
    int type;
    int bits;
  };
  // Player 4 speaks in cycle 100 about teammates: the ball (34 bits) and itself first.
  const Case cases[] = {
      {"near its general point", true, {10, 5}, SRT_FixBroad, 2 + 34 + 18},
      {"24 m in x from it (29 codes)", true, {-14, 0}, SRT_FixBroad, 2 + 34 + 18},
      {"27 m in x from it (33 codes)", true, {-17, 0}, SRT_Wide, 2 + 34 + 17},
      {"30 m in y from it (28 codes)", true, {10, -25}, SRT_FixBroad, 2 + 34 + 18},
      {"without general point", false, {0, 0}, SRT_Wide, 2 + 34 + 17},
  };
  for (const Case& c : cases) {
    Reset(4, 100);
    wm::Self.pos = TVector<float>(10, 5);
    SeeBall(TVector<float>(12, 3), TVector<float>(1, 0), 0.5f);
    Know(wm::MyTeam[1], TVector<float>(14, 9), 1.0f);  // a second teammate: no room left
    g_has_general = c.general;
    g_general = c.general_point;
    Audio().CommunicationV8();
    EXPECT_EQ(Audio().BroadcastList[0], 4) << c.what;
    EXPECT_EQ(Audio().SaidRangeType, c.type) << c.what;
    EXPECT_EQ(Audio().SayBits.bits, c.bits) << c.what;
    EXPECT_EQ(HeadCode(), SIC_Ball) << c.what;
    EXPECT_EQ(SaidText(sink).size(), static_cast<std::size_t>((c.bits + 5) / 6)) << c.what;
  }
}

// The Mediator's choice of this cycle, as its arbitration records it.
void MediatorChooses(ActionType type, bool final_kick) {
  Command c;
  c.kick(50.0f, 0.0f);
  Agent::mediator.ResetBuffer();
  Agent::mediator.pass_final_kick = final_kick;
  Agent::mediator.enroll(c, type, 1.0f);
  Agent::mediator.mediation();
}

TEST_F(Say, HeadItemsParityAndStoppedClock) {
  // The Mediator passes the ball away: a pass head even with the ball seen.
  Reset(4, 100);
  SeeBall(TVector<float>(1, 1), TVector<float>(0, 0));
  MediatorChooses(Action_pass, true);
  sink.TakeAll();
  Audio().CommunicationV8();
  EXPECT_EQ(HeadCode(), SIC_Pass);
  EXPECT_EQ(Audio().BroadcastList[0], 4);
  // A ball action of an earlier cycle heads nothing: the seen ball is said.
  Reset(4, 101);
  SeeBall(TVector<float>(1, 1), TVector<float>(0, 0));
  MediatorChooses(Action_pass, true);
  wm::situation.CurrentTime = 102;
  wm::SetCurrentCycle(102);
  Audio().CommunicationV8();
  EXPECT_EQ(HeadCode(), SIC_Ball);
  // A ball seen but unchanged against its estimate is not said.
  Reset(4, 100);
  SeeBall(TVector<float>(1, 1), TVector<float>(0, 0));
  wm::ball.refreshed = false;
  Audio().CommunicationV8();
  EXPECT_EQ(HeadCode(), 4);  // the agent's own player item opens the message
  // A dribble keeps the ball: a control head, and the agent is not listed.
  Reset(4, 100);
  MediatorChooses(Action_dribble, false);
  sink.TakeAll();
  Know(wm::MyTeam[1], TVector<float>(5, 5), 1.0f);
  Audio().CommunicationV8();
  EXPECT_EQ(HeadCode(), SIC_Control);
  EXPECT_TRUE(Audio().SaidCtrl);
  ASSERT_EQ(Audio().BroadcastCount, 1);
  EXPECT_EQ(Audio().BroadcastList[0], 2);
  // Parity: in cycle 101 player 4 lists opponents; a teammate 40 m away is never listed.
  Reset(4, 101);
  Know(wm::TheirTeam[2], TVector<float>(5, 0), 2.0f);
  Know(wm::MyTeam[1], TVector<float>(5, 0), 1.0f);
  Audio().CommunicationV8();
  EXPECT_FALSE(Audio().SayMine);
  ASSERT_EQ(Audio().BroadcastCount, 1);
  EXPECT_EQ(Audio().BroadcastList[0], 14);
  Reset(4, 100);
  Know(wm::MyTeam[1], TVector<float>(40, 0), 1.0f);
  Audio().SayMine = true;
  Audio().SaidCtrl = false;
  Audio().Make_broadedplayers(5);
  ASSERT_EQ(Audio().BroadcastCount, 1);
  EXPECT_EQ(Audio().BroadcastList[0], 4);
  // A stopped clock: nothing said, no attention.
  sink.TakeAll();
  Reset(4, 100);
  SeeBall(TVector<float>(1, 1), TVector<float>(0, 0));
  wm::situation.ClockStopped = true;
  Audio().CommunicationV8();
  EXPECT_TRUE(sink.TakeAll().empty());
}

TEST_F(Say, PrioritiesByRoleAndAttack) {
  Reset(4, 100);
  std::snprintf(wm::Self.rolename, sizeof wm::Self.rolename, "MC");
  Know(wm::MyTeam[1], TVector<float>(5, 0), 2.0f);  // a back
  Know(wm::MyTeam[5], TVector<float>(5, 0), 2.0f);  // a midfielder
  std::snprintf(wm::MyTeam[1].rolename, sizeof wm::MyTeam[1].rolename, "DL");
  std::snprintf(wm::MyTeam[5].rolename, sizeof wm::MyTeam[5].rolename, "ML");
  wm::situation.AttackMode = true;
  wm::ball.pos = TVector<float>(20, 0);
  Audio().SayMine = true;
  Audio().SaidCtrl = false;
  Audio().Make_broadedplayers(5);
  // Both related to a central midfielder (+3); the back loses 3 in attack.
  ASSERT_EQ(Audio().BroadcastCount, 3);
  EXPECT_EQ(Audio().BroadcastList[0], 4);
  EXPECT_EQ(Audio().BroadcastList[1], 6);
  EXPECT_EQ(Audio().BroadcastList[2], 2);
  std::snprintf(wm::Self.rolename, sizeof wm::Self.rolename, " ");
  for (auto& p : wm::MyTeam) std::snprintf(p.rolename, sizeof p.rolename, " ");
}

// Random scenes said by player 4 and heard by player 7: every decoded position lands
// within one quantum of the truth.
TEST_F(Say, TeammateDecodesWithinOneQuantum) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  int checked = 0;
  for (int scene = 0; scene < 200; ++scene) {
    const int cycle = 100 + scene;
    ServerParam::say_msg_size = 10 + scene % 3 * 10;  // room for one to five players
    const bool mine = cycle % 2 == 0;
    TVector<float> truth[23];
    float radius[23];
    const TVector<float> centre(unit(rng) * 25, unit(rng) * 15);
    for (int n = 1; n <= 22; ++n) {
      truth[n] = centre + TVector<float>(unit(rng) * 20, unit(rng) * 20);
      radius[n] = std::fabs(unit(rng)) * 8.0f;
    }
    const TVector<float> ball = centre + TVector<float>(unit(rng) * 10, unit(rng) * 10);
    const TVector<float> vel(unit(rng) * 2, unit(rng) * 2);
    const float ball_radius = std::fabs(unit(rng)) * 3.0f;

    // The speaker's world.
    Reset(4, cycle);
    wm::Self.pos = truth[4];
    wm::Self.active_radius = radius[4];
    for (int n = 1; n <= 22; ++n)
      if (n != 4) Know(wm::GetPlayer(n), truth[n], radius[n]);
    SeeBall(ball, vel, ball_radius);
    g_has_general = true;
    g_general = centre;
    Audio().CommunicationV8();
    const std::string text = SaidText(sink);
    ASSERT_FALSE(text.empty()) << scene;
    const int count = Audio().SaidPlayers;
    int listed[11];
    for (int i = 0; i < count; ++i) listed[i] = Audio().BroadcastList[i];
    int A[23];
    for (int n = 1; n <= 22; ++n) A[n] = AudioDatamap::delta_2_accuracy(radius[n]);

    // The listener's world: its own estimates lie within their uncertainty of the truth.
    Reset(7, cycle + 1);
    wm::Self.pos = truth[7];
    for (int n = 1; n <= 22; ++n) {
      if (n == 7) continue;
      const float r = 2.0f;
      Know(wm::GetPlayer(n), truth[n] + TVector<float>(unit(rng) * r * 0.7f, unit(rng) * r * 0.7f), r);
    }
    SeeBall(ball + TVector<float>(unit(rng), unit(rng)), TVector<float>(0, 0), 1.5f);
    const std::string hear = " 30 our 4 \"" + text + "\")";
    Perceptron::sensory.Parse_Sound(cycle + 1, hear.c_str());
    ASSERT_TRUE(Perceptron::sensory.TeamSayTaken);
    EXPECT_EQ(Audio().MsgMine, mine);
    for (int i = 0; i < count; ++i) {
      const int n = listed[i];
      if (n == 7) continue;
      const Player& p = wm::GetPlayer(n);
      ASSERT_EQ(p.heard_pos.time, cycle) << scene << " player " << n;
      const float qx = (1 << A[n]) * ServerParam::pitch_length / 127;
      const float qy = (1 << A[n]) * ServerParam::pitch_width / 63;
      EXPECT_LE(std::fabs(p.heard_pos.data.x - truth[n].x), qx) << scene << " player " << n;
      EXPECT_LE(std::fabs(p.heard_pos.data.y - truth[n].y), qy) << scene << " player " << n;
      ++checked;
    }
    const Ball& b = wm::ball;
    ASSERT_EQ(b.heard_pos.time, cycle) << scene;
    const int Ab = AudioDatamap::delta_2_accuracy(ball_radius);
    EXPECT_LE(std::fabs(b.heard_pos.data.x - ball.x), (1 << Ab) * ServerParam::pitch_length / 127) << scene;
    EXPECT_LE(std::fabs(b.heard_pos.data.y - ball.y), (1 << Ab) * ServerParam::pitch_width / 63) << scene;
    EXPECT_LE((TVector<float>(b.heard_vel.data.x, b.heard_vel.data.y) - vel).mod(), 0.1f + vel.mod() * 0.11f) << scene;
  }
  EXPECT_GT(checked, 200);
}

// Attention while a teammate other than me is about to get a free ball: the teammate of
// the interception ranking who reaches it first is attended to when related to me.
TEST_F(Say, AttentionGoesToTheFastestTeammateToAFreeBall) {
  Reset(4, 100);
  for (int n = 1; n <= 11; ++n) wm::MyTeam[n - 1].set_assign_no(n);
  std::snprintf(wm::Self.rolename, sizeof wm::Self.rolename, "MC");
  SeeBall(TVector<float>(0, 0), TVector<float>(0, 0));
  Know(wm::MyTeam[1], TVector<float>(1.5f, 0), 0.0f);
  Know(wm::MyTeam[2], TVector<float>(25, 10), 0.0f);
  std::snprintf(wm::MyTeam[1].rolename, sizeof wm::MyTeam[1].rolename, "DL");
  std::snprintf(wm::MyTeam[2].rolename, sizeof wm::MyTeam[2].rolename, "DR");
  wm::FieldInfo.SetArounds();
  Skill::interception.SetInterceptionInfo(true);
  ASSERT_EQ(Skill::interception.MyPlayer_CtrlOfBall(0).unum, 2);
  FieldState& s = wm::situation.current;
  s.player = 9;
  s.attack = 0.5f;
  s.hold = 0.0f;  // nobody holds the ball
  sink.TakeAll();
  Audio().Make_attention();
  const std::vector<std::string> sent = sink.TakeAll();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].compare(0, 12, "(attentionto"), 0) << sent[0];
  EXPECT_NE(sent[0].find(" 2)"), std::string::npos) << sent[0];
  std::snprintf(wm::Self.rolename, sizeof wm::Self.rolename, " ");
  for (auto& p : wm::MyTeam) std::snprintf(p.rolename, sizeof p.rolename, " ");
}

// The attention rules after the interception branch, one scene each: what is attended
// to ("" when nothing is sent).
struct AttentionScene {
  const char* what;
  int me;
  int cycle;
  const char* my_role;
  void (*set_up)();
  const char* sent;
};

void Role(int n, const char* name) {
  Player& p = n == Agent::MyNumber ? wm::Self : wm::MyTeam[n - 1];
  std::snprintf(p.rolename, sizeof p.rolename, "%s", name);
}

const AttentionScene kAttentionScenes[] = {
    // 1: a lost ball: the teammate nearest the ball within hearing (45 m), and nothing
    // more, although a related teammate with a wide uncertainty is known.
    {"lost ball: nearest the ball within hearing", 7, 100, "MC",
     [] {
       wm::ball.lost = true;
       Know(wm::MyTeam[1], TVector<float>(-48, 0), 1.0f);  // 1 m from the ball, 50 m from me
       Know(wm::MyTeam[2], TVector<float>(-40, 5), 1.0f);
       Know(wm::MyTeam[5], TVector<float>(5, 5), 8.0f);
       Role(6, "ML");
     },
     "(attentionto Alpha 3)"},
    {"lost ball, nobody within hearing: nothing", 7, 100, "MC",
     [] {
       wm::ball.lost = true;
       Know(wm::MyTeam[1], TVector<float>(-48, 0), 1.0f);
       Know(wm::MyTeam[5], TVector<float>(48, 5), 8.0f);
       Role(6, "ML");
     },
     ""},
    // 3: a forward while we hold the ball: the related one of the roles 6-8 with the
    // widest uncertainty (ML and MC are related to a left forward, MR is not).
    {"forward, our ball: widest related midfielder", 10, 100, "LF",
     [] {
       wm::situation.current.ismine = true;
       Know(wm::MyTeam[5], TVector<float>(0, -10), 2.0f);
       Know(wm::MyTeam[6], TVector<float>(0, 0), 3.0f);
       Know(wm::MyTeam[7], TVector<float>(0, 10), 5.0f);
       Role(6, "ML");
       Role(7, "MC");
       Role(8, "MR");
     },
     "(attentionto Alpha 7)"},
    // 4: a back with the ball deep in our half, in one cycle of three: the back of role
    // 2 for a ball at positive y, of role 4 otherwise, or the one beside when that is me.
    {"back, deep ball at positive y", 3, 100, "DC",
     [] { wm::ball.pos = TVector<float>(-30, 10); },
     "(attentionto Alpha 2)"},
    {"back, deep ball at negative y", 3, 100, "DC",
     [] { wm::ball.pos = TVector<float>(-30, -10); },
     "(attentionto Alpha 4)"},
    {"back of role 4, deep ball at negative y", 4, 99, "DL",
     [] { wm::ball.pos = TVector<float>(-30, -10); },
     "(attentionto Alpha 5)"},
    {"back, deep ball, another cycle: nothing", 3, 101, "DC",
     [] { wm::ball.pos = TVector<float>(-30, 10); },
     ""},
    {"back, ball at x -10: nothing", 3, 100, "DC",
     [] { wm::ball.pos = TVector<float>(-10, 10); },
     ""},
    // 5: the related, known teammate with the widest uncertainty below 13 m; of equal
    // ones the higher number.
    {"widest related teammate, ties to the higher number", 7, 100, "MC",
     [] {
       Know(wm::MyTeam[5], TVector<float>(0, -10), 4.0f);
       Know(wm::MyTeam[7], TVector<float>(0, 10), 4.0f);
       Know(wm::MyTeam[9], TVector<float>(20, 0), 14.0f);  // too uncertain
       Role(6, "ML");
       Role(8, "MR");
       Role(10, "CF");
     },
     "(attentionto Alpha 8)"},
    {"unrelated teammates only: nothing", 10, 100, "LF",
     [] {
       Know(wm::MyTeam[7], TVector<float>(0, 10), 4.0f);
       Role(8, "MR");
     },
     ""},
    // 6: nothing to attend to while attending to a player: attention off.
    {"nothing to attend to while attending: off", 10, 100, "LF",
     [] {
       for (SenseBodyInfo& info : Perceptron::sensory.SenseBody) {
         info.time = 100;
         info.focustarget = 9;
       }
     },
     "(attentionto off)"},
};

TEST_F(Say, AttentionRulesAfterTheInterceptionBranch) {
  const SenseBodyInfo saved[2] = {Perceptron::sensory.SenseBody[0], Perceptron::sensory.SenseBody[1]};
  Perceptron::SetMyTeamName("Alpha");
  for (const AttentionScene& c : kAttentionScenes) {
    Reset(c.me, c.cycle);
    for (int n = 1; n <= 11; ++n) Role(n, " ");
    Role(c.me, c.my_role);
    wm::Self.active_radius = 0.0f;  // as after every update of the agent's own record
    wm::Self.pos = TVector<float>(0, 0);
    SeeBall(TVector<float>(-47, 0), TVector<float>(0, 0));
    FieldState& s = wm::situation.current;
    s.player = c.me;  // the interception branch does not apply
    s.ismine = false;
    c.set_up();
    wm::FieldInfo.SetArounds();
    sink.TakeAll();
    Audio().Make_attention();
    const std::vector<std::string> sent = sink.TakeAll();
    if (*c.sent == '\0') {
      EXPECT_TRUE(sent.empty()) << c.what << ": " << (sent.empty() ? "" : sent[0]);
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0], std::string(c.sent) + '\0') << c.what;
    }
    Perceptron::sensory.SenseBody[0] = saved[0];
    Perceptron::sensory.SenseBody[1] = saved[1];
  }
  for (int n = 1; n <= 11; ++n) Role(n, " ");
}

// What player 4 says in cycle 100 after its Mediator chose a ball action, heard by
// player 7 in cycle 101 who knows the ball and player 4 well.
void HearBallAction(UdpSink& sink, ActionType type, bool final_kick) {
  Reset(4, 100);
  SeeBall(TVector<float>(10, 5), TVector<float>(1, 0));
  MediatorChooses(type, final_kick);
  sink.TakeAll();
  Audio().CommunicationV8();
  const std::string text = SaidText(sink);
  ASSERT_FALSE(text.empty());
  Reset(7, 101);
  SeeBall(TVector<float>(10.5f, 5), TVector<float>(0, 0), 1.0f);
  wm::ball.last_seen_time = 101;
  Know(wm::MyTeam[3], TVector<float>(9.5f, 5), 1.0f);
  const std::string hear = " 30 our 4 \"" + text + "\")";
  Perceptron::sensory.Parse_Sound(101, hear.c_str());
  ASSERT_TRUE(Perceptron::sensory.TeamSayTaken);
}

// A heard pass marks the ball: its report of the pass cycle is taken although the
// agent saw the ball since; without the mark an older report is refused.
TEST_F(Say, AHeardPassReachesTheBallModel) {
  HearBallAction(sink, Action_pass, true);
  Ball& b = wm::ball;
  EXPECT_EQ(b.heard_pass_time, 100);
  ASSERT_TRUE(b.heard_pos_pending);
  ASSERT_EQ(b.heard_pos.time, 100);
  EXPECT_TRUE(b.Isupdate_heard());
  b.heard_pass_time = -1000;
  EXPECT_FALSE(b.Isupdate_heard());
  // Nobody controls a passed ball.
  for (int i = 0; i < 11; ++i) {
    EXPECT_FALSE(wm::MyTeam[i].heard_control) << i;
    EXPECT_EQ(wm::MyTeam[i].heard_control_time, 100) << i;
    EXPECT_EQ(wm::TheirTeam[i].heard_control_time, 100) << i;
  }
}

// A pass report places the ball at the kick in the centre of its code cell (up to 0.68 m
// off). A sighting of the kick cycle or after it that is surer than that keeps its place:
// the report's place becomes where the sighting puts the ball at the kick along the
// reported velocity. A less sure sighting gives way to the report as before.
TEST_F(Say, APassReportKeepsASurerSightingsPlace) {
  struct Case {
    const char* what;
    int seen_at;    // the sighting's cycle (the report is of cycle 100)
    float seen_err; // its position error
    bool kept;
  };
  const Case cases[] = {
      {"sure sighting after the kick", 101, 0.1f, true},
      {"sure sighting of the kick cycle", 100, 0.1f, true},
      {"unsure sighting after the kick", 101, 0.8f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HearBallAction(sink, Action_pass, true);
    Ball& b = wm::ball;
    ASSERT_EQ(b.heard_pos.time, 100);
    ASSERT_TRUE(b.heard_vel_pending);
    const TVector<float> cell(b.heard_pos.data.x, b.heard_pos.data.y);
    const TVector<float> v(b.heard_vel.data.x, b.heard_vel.data.y);
    // The sighting: 0.3 m from the cell's centre, as a coded place can be.
    const TVector<float> seen = cell + v * static_cast<float>(c.seen_at - 100) + TVector<float>(0.2f, -0.22f);
    b.last_seen_time = c.seen_at;
    b.pos_ring.Store(c.seen_at, seen);
    b.poserr.Store(c.seen_at, TVector<float>(c.seen_err, 0.0f));
    b.changes.Clear();
    ASSERT_TRUE(b.Isupdate_heard());
    const TVector<float> placed(b.heard_pos.data.x, b.heard_pos.data.y);
    const TVector<float> want = c.kept ? seen - v * static_cast<float>(c.seen_at - 100) : cell;
    EXPECT_NEAR(placed.x, want.x, 1e-4f);
    EXPECT_NEAR(placed.y, want.y, 1e-4f);
  }
}

// A heard pass velocity lies within half a code step of what the passer said: the codes
// truncate, so the receiver reads the middle of the step (within 0.05 in speed and 3
// degrees in direction), with no lean to one side over many passes.
TEST_F(Say, AHeardPassVelocityIsTheMiddleOfItsCode) {
  float lean = 0.0f;
  int heard = 0;
  // The kick the passer's Mediator records adds to the ball's velocity.
  Reset(4, 100);
  SeeBall(TVector<float>(10, 5), TVector<float>(0, 0));
  MediatorChooses(Action_pass, true);
  const TVector<float> kick = Skill::action.KickEffect(100);
  for (float speed = 0.83f; speed < 2.8f; speed += 0.37f) {
    for (float dir = -177.0f; dir < 180.0f; dir += 23.0f) {
      const TVector<float> vel = Polar2Vector(speed, dir) - kick;
      Reset(4, 100);
      SeeBall(TVector<float>(10, 5), vel);
      MediatorChooses(Action_pass, true);
      sink.TakeAll();
      Audio().CommunicationV8();
      const std::string text = SaidText(sink);
      ASSERT_FALSE(text.empty());
      // The passer says the ball's velocity after his kick.
      const TVector<float> said = wm::ball.vel + Skill::action.KickEffect(100);
      Reset(7, 101);
      SeeBall(TVector<float>(10.5f, 5), TVector<float>(0, 0), 1.0f);
      Know(wm::MyTeam[3], TVector<float>(9.5f, 5), 1.0f);
      const std::string hear = " 30 our 4 \"" + text + "\")";
      Perceptron::sensory.Parse_Sound(101, hear.c_str());
      const Ball& b = wm::ball;
      ASSERT_TRUE(b.heard_vel_pending) << speed << " " << dir;
      const TVector<float> got(b.heard_vel.data.x, b.heard_vel.data.y);
      const float turn = NormalizeAngle(got.Angle() - said.Angle(), -180.0f);
      EXPECT_LE(std::fabs(got.mod() - said.mod()), 0.05f + 1e-4f) << speed << " " << dir;
      EXPECT_LE(std::fabs(turn), 3.0f + 1e-3f) << speed << " " << dir;
      lean += turn;
      ++heard;
    }
  }
  EXPECT_LT(std::fabs(lean / heard), 1.0f);
}

// A heard control item names the speaker as the ball's controller; the players take
// the mark when the ball report of that cycle is applied.
TEST_F(Say, AHeardControllerReachesThePlayers) {
  HearBallAction(sink, Action_dribble, false);
  EXPECT_EQ(wm::ball.heard_pass_time, -1000);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(wm::MyTeam[i].heard_control, i == 3) << i;
    EXPECT_EQ(wm::MyTeam[i].heard_control_time, 100) << i;
    EXPECT_FALSE(wm::TheirTeam[i].heard_control) << i;
  }
  wm::TheirTeam[2].is_control_ball = true;
  for (auto* team : {wm::MyTeam, wm::TheirTeam})
    for (int i = 0; i < 11; ++i) team[i].Set_Iscontrolball_Fromheard(100);
  EXPECT_TRUE(wm::MyTeam[3].is_control_ball);
  EXPECT_FALSE(wm::TheirTeam[2].is_control_ball);
}

// A reference is used while its uncertainty, in each axis's code units, stays within the
// largest delta of the field's width: up to 12.4 m for 5/5 fields, 16.2 m for players at
// 6/5 (not the 15 m and 31 m the widths give in metres, which can decode 26 m off).
TEST_F(Say, ReferenceUncertaintyLimitsByWidth) {
  const struct {
    const char* what;
    int range_type;  // -1 a ball item
    float radius;
    bool taken;
  } cases[] = {
      {"player 5/5 at 12.3 m", SRT_Narrow, 12.3f, true},
      {"player 5/5 at 12.5 m", SRT_Narrow, 12.5f, false},
      {"player 5/5 at 14.9 m", SRT_Narrow, 14.9f, false},
      {"player 6/5 at 16.1 m", SRT_Wide, 16.1f, true},
      {"player 6/5 at 16.3 m", SRT_Wide, 16.3f, false},
      {"player 6/5 at 30 m", SRT_Wide, 30.0f, false},
      {"ball at 12.3 m", -1, 12.3f, true},
      {"ball at 12.5 m", -1, 12.5f, false},
  };
  const TVector<float> where(10.0f, -6.0f);
  for (const auto& c : cases) {
    CParseBit bits;
    const bool ball = c.range_type < 0;
    bits.Add(ball ? 0u : static_cast<unsigned>(c.range_type), 2);
    if (ball) {
      bits.Add(12u, 4);
      bits.Add(0u, 2);
      CBitAuditory::AddPosMsg(bits, where, 0, 5, 5);
      bits.Add(0u, 2);
      CBitAuditory::AddVelMsg(bits, TVector<float>(0, 0));
      bits.Add(0u, 5);
    } else {
      bits.Add(2u, 4);
      bits.Add(0u, 2);
      const int wx = 5 + (c.range_type == SRT_Narrow ? 0 : 1);
      CBitAuditory::AddPosMsg(bits, where, 0, wx, 5);
    }
    char text[32];
    bits.TransferToChar(text, sizeof text);
    CParseBit::En_Decode(text);

    Reset(7, 101);  // player 4's message of cycle 100 lists teammates
    Know(wm::MyTeam[1], where, c.radius);
    SeeBall(where, TVector<float>(0, 0), c.radius);
    wm::ball.heard_pos = TimedData<NoiseVector>();
    Perceptron::sensory.Parse_Sound(101, (std::string(" 30 our 4 \"") + text + "\")").c_str());
    ASSERT_TRUE(Perceptron::sensory.TeamSayTaken) << c.what;
    const int heard = ball ? wm::ball.heard_pos.time : wm::MyTeam[1].heard_pos.time;
    EXPECT_EQ(heard == 100, c.taken) << c.what;
  }
}


// Messages heard in a real match while play was stopped, from teammates whose estimate
// of the player said was unsure: a sent low part is completed only from a reference that
// the speaker's message vouches for (a fixable message and the player's general point),
// never from the centre spot, which completed these 53 and 67 m off.
TEST_F(Say, StoppedPlayCompletesFromTheGeneralPointOrDrops) {
  const struct {
    const char* what;
    int me, hear_cycle;
    TeamPlayMode mode;
    const char* text;  // said by teammate 4
    int player;
    bool has_general;
    TVector<float> general;
    bool taken;
    TVector<float> said;  // the speaker's own belief at the said cycle
  } cases[] = {
      {"fixable, their indirect free kick", 9, 597, PM_Their_Indirect_Free_Kick, "tRtk", 4, true,
       TVector<float>(-42.0f, 10.0f), true, TVector<float>(-41.78f, 14.36f)},
      {"fixable, no general point", 9, 597, PM_Their_Indirect_Free_Kick, "tRtk", 4, false,
       TVector<float>(0, 0), false, TVector<float>(0, 0)},
      {"narrow, our corner kick", 1, 1325, PM_My_Corner_Kick, "bw>ZNN(_q8", 7, true,
       TVector<float>(30.0f, -20.0f), false, TVector<float>(0, 0)},
  };
  for (const auto& c : cases) {
    Reset(c.me, c.hear_cycle);
    wm::situation.PlayMode = c.mode;
    g_has_general = c.has_general;
    g_general = c.general;
    const std::string hear = std::string(" 21 our 4 \"") + c.text + "\")";
    Perceptron::sensory.Parse_Sound(c.hear_cycle, hear.c_str());
    ASSERT_TRUE(Perceptron::sensory.TeamSayTaken) << c.what;
    const Player& p = wm::GetPlayer(c.player);
    ASSERT_EQ(p.heard_pos.time == c.hear_cycle - 1, c.taken)
        << c.what << ": heard (" << p.heard_pos.data.x << ", " << p.heard_pos.data.y << ")";
    if (c.taken) {
      EXPECT_LT((TVector<float>(p.heard_pos.data.x, p.heard_pos.data.y) - c.said).mod(), 1.5f) << c.what;
    }
  }
}

}  // namespace
