// Message dispatch, sense_body and see parsing, the init reply, play modes and game
// state, the player lookup and the pitch, on texts from the real server transcripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "skills/skill.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/stopwatch.h"
#include "skills/skill.h"
#include "support/udp_sink.h"
#include "worldmodel/worldmodel.h"

namespace {

// Received messages of a transcript, in order.
std::vector<std::string> Received(const char* file) {
  std::vector<std::string> out;
  std::ifstream in(std::string(TRANSCRIPT_DIR) + "/" + file);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t mark = line.find(" < ");
    if (mark != std::string::npos) out.push_back(line.substr(mark + 3));
  }
  return out;
}

std::string FirstStartingWith(const std::vector<std::string>& msgs, const std::string& prefix) {
  for (const auto& m : msgs)
    if (m.compare(0, prefix.size(), prefix) == 0) return m;
  return "";
}

// Puts the perception side back into its state after an init reply for Alpha, left,
// number 1, with the console quiet.
void Fresh(char side = 'l', int number = 1) {
  enable_my_error = 0;
  Perceptron::SetMyTeamName("Alpha");
  Perceptron::TheirTeamName[0] = '\0';
  Perceptron::TheirTeamNameLen = 0;
  Agent::MyNumber = number;
  // The command counters follow the server's; a new session starts them from zero.
  Actions& a = Skill::action;
  a.kick_count = a.dash_count = a.turn_count = a.turn_neck_count = a.say_count = a.tackle_count = 0;
  wm::situation = Situation();
  wm::situation.MySide = side;
  wm::situation.TheirSide = side == 'l' ? 'r' : 'l';
  wm::PitchInfo.Initialize(side == 'r');
  Sensory& s = Perceptron::sensory;
  s.Initialize();
  s.LastSenseTime = -1;
  s.LastSightTime = -1;
  s.PrevSightTime = -1;
  s.Reset();
  s.ViewQuality = VQ_High;
  s.ViewWidth = VW_Normal;
  // A new connection: the server's command counters start again from zero.
  Skill::action.kick_count = Skill::action.dash_count = Skill::action.turn_count = 0;
  Skill::action.turn_neck_count = Skill::action.say_count = Skill::action.tackle_count = 0;
}

}  // namespace

TEST(Dispatch, KeywordGivesKind) {
  const std::map<std::string, SensorMessageKind> cases = {
      {"(hear 0 referee play_on)", SensorMessageKind::Hear},
      {"(player_param (x 1))", SensorMessageKind::PlayerParam},
      {"(player_type (id 0))", SensorMessageKind::PlayerType},
      {"(change_player_type 2 1)", SensorMessageKind::ChangePlayerType},
      {"(server_param (goal_width 14.02))", SensorMessageKind::ServerParam},
      {"(sense_body 0 (view_mode high normal))", SensorMessageKind::SenseBody},
      {"(see 0)", SensorMessageKind::See},
      {"(fullstate 0)", SensorMessageKind::Fullstate},
      {"(score 0 0 0)", SensorMessageKind::Score},
      {"(init l 1 before_kick_off)", SensorMessageKind::Other},
      {"(error illegal_command_form)", SensorMessageKind::Other},
      {"(ok)", SensorMessageKind::Other},
      {"(pl", SensorMessageKind::Other},
      {"", SensorMessageKind::Other},
  };
  for (const auto& c : cases) EXPECT_EQ(Sensory::Classify(c.first.c_str()), c.second) << c.first;
}

TEST(SenseBody, FieldsFromTranscript) {
  Fresh();
  const auto msgs = Received("field-player.txt");
  // The third sense_body of the transcript: wide view, neck 29, one turn, turn_neck and
  // change_view each.
  int seen = 0;
  std::string msg;
  for (const auto& m : msgs)
    if (m.rfind("(sense_body", 0) == 0 && ++seen == 3) {
      msg = m;
      break;
    }
  ASSERT_NE(msg, "");
  Sensory& s = Perceptron::sensory;
  s.Parse(msg.c_str());
  const SenseBodyInfo& r = s.GetSenseBodyInfo(0);
  EXPECT_EQ(s.ViewWidth, VW_Wide);
  EXPECT_EQ(s.ViewQuality, VQ_High);
  EXPECT_EQ(r.viewwidth, VW_Wide);
  EXPECT_FLOAT_EQ(r.stamina, 8000);
  EXPECT_FLOAT_EQ(r.speeddir, -62);
  EXPECT_FLOAT_EQ(r.headangle, 29);
  EXPECT_EQ(r.turncount, 1);
  EXPECT_EQ(r.turnneckcount, 1);
  EXPECT_EQ(r.focustarget, -1);

  // Later sense_bodies carry low quality narrow views and a focus on teammate 2.
  Fresh();
  bool narrow_low = false, focus = false;
  int last_dash = -1;
  for (const auto& m : msgs) {
    if (m.rfind("(sense_body", 0) != 0) continue;
    s.Parse(m.c_str());
    const SenseBodyInfo& cur = s.GetSenseBodyInfo(s.SenseRecordTime);
    if (m.find("(view_mode low narrow)") != std::string::npos) {
      narrow_low = true;
      EXPECT_EQ(s.ViewWidth, VW_Narrow);
      EXPECT_EQ(s.ViewQuality, VQ_Low);
    }
    if (m.find("(focus (target l 2)") != std::string::npos) {
      focus = true;
      EXPECT_EQ(cur.focustarget, 2);
    }
    const std::size_t d = m.find("(dash ");
    last_dash = std::atoi(m.c_str() + d + 6);
    EXPECT_EQ(cur.dashcount, last_dash);
  }
  EXPECT_TRUE(narrow_low);
  EXPECT_TRUE(focus);
}

TEST(SenseBody, FocusOfOtherSideAndStoppedClock) {
  Fresh();
  Sensory& s = Perceptron::sensory;
  const char* base =
      "(sense_body %d (view_mode high normal) (stamina 7000 1) (speed 0.5 10) (head_angle 0) (kick 0) "
      "(dash %d) (turn 0) (say 0) (turn_neck 0) (catch 0) (move 0) (change_view 0) (arm (movable 0) "
      "(expires 0) (target 0 0) (count 0)) (focus (target %s) (count 1)) (tackle (expires 0) (count 0)))";
  char buf[512];
  std::snprintf(buf, sizeof buf, base, 9, 1, "none");
  s.Parse(buf);
  std::snprintf(buf, sizeof buf, base, 10, 2, "r 7");
  s.Parse(buf);
  EXPECT_EQ(s.GetSenseBodyInfo(10).focustarget, 18);
  EXPECT_EQ(s.GetSenseBodyInfo(10).focuscount, 1);
  // The clock stands still: the repeated cycle replaces the current record, the cycle
  // before keeps its own.
  std::snprintf(buf, sizeof buf, base, 10, 3, "l 7");
  s.Parse(buf);
  EXPECT_TRUE(wm::situation.ClockStopped);
  EXPECT_EQ(wm::situation.CurrentTime, 10);
  EXPECT_EQ(wm::situation.StoppedRun, 1);
  EXPECT_EQ(s.GetSenseBodyInfo(10).dashcount, 3);
  EXPECT_EQ(s.GetSenseBodyInfo(10).focustarget, 7);
  EXPECT_EQ(s.GetSenseBodyInfo(9).dashcount, 1);
  std::snprintf(buf, sizeof buf, base, 11, 4, "none");
  s.Parse(buf);
  EXPECT_FALSE(wm::situation.ClockStopped);
  EXPECT_EQ(wm::situation.StoppedRun, 0);
}

TEST(See, GoldenFirstSightOfTranscript) {
  Fresh();
  const auto msgs = Received("field-player.txt");
  const std::string see = FirstStartingWith(msgs, "(see 0 ");
  ASSERT_NE(see, "");
  Sensory& s = Perceptron::sensory;
  s.Parse(see.c_str());
  // 21 landmarks with distance, the ball, and the right line that closes the message.
  ASSERT_EQ(s.MarkerCountOf(0), 21);
  const MarkerType expected[21] = {Flag_C,    Flag_RT,   Flag_RB,   Flag_GRB,  Goal_R,    Flag_GRT,
                                   Flag_PRB,  Flag_PRC,  Flag_PRT,  Flag_TR40, Flag_TR50, Flag_BR30,
                                   Flag_BR40, Flag_BR50, Flag_R0,   Flag_RT10, Flag_RT20, Flag_RT30,
                                   Flag_RB10, Flag_RB20, Flag_RB30};
  for (int i = 0; i < 21; ++i) EXPECT_EQ(s.MarkerOf(0, i), expected[i]) << i;
  EXPECT_EQ(s.ClosestMarkerOf(0), Flag_C);
  ASSERT_EQ(s.LineCountOf(0), 1);
  EXPECT_EQ(s.LineOf(0, 0), SL_Right);
  PolarSighting sg;
  ASSERT_TRUE(wm::PitchInfo.Markers[Flag_PRT].GetSighting(0, sg));
  EXPECT_FLOAT_EQ(sg.dist, 52.5f);
  EXPECT_FLOAT_EQ(sg.dir, -29.0f);
  ASSERT_TRUE(wm::ball.GetSighting(0, sg));
  EXPECT_FLOAT_EQ(sg.dist, 11.0f);
  EXPECT_FLOAT_EQ(sg.dir, -27.0f);
  ChangeInfo ch;
  EXPECT_TRUE(wm::ball.changes.Read(0, ch));
  ASSERT_TRUE(wm::PitchInfo.Lines[SL_Right].GetSighting(0, sg));
  EXPECT_FLOAT_EQ(sg.dir, 90.0f);
  EXPECT_TRUE(s.NewSight);
}

TEST(See, PlayersTeamsAndEdgeCases) {
  Fresh();
  Sensory& s = Perceptron::sensory;
  s.Parse("(see 5 ((p \"Beta\" 1 goalie) 10 20 0.1 2 45 30 t) ((p \"Alpha\" 2) 5 -10 0 0 0 0 90) "
          "((p \"Gamma\") 30 5) ((p \"Beta\") 31 6) ((p) 40 7) ((f c) 0.1 0) ((f t 0) 0.1 3) "
          "((l b) 20 10) ((b) 3 4))");
  EXPECT_STREQ(Perceptron::TheirTeamName, "Beta");
  EXPECT_EQ(wm::FieldInfo.their_goalie, 1);
  EXPECT_TRUE(wm::TheirTeam[0].is_goalie);
  EXPECT_TRUE(wm::TheirTeam[0].tackling_ring.ValueOr(5, false));
  EXPECT_FALSE(wm::MyTeam[1].tackling_ring.ValueOr(5, true));
  EXPECT_FLOAT_EQ(wm::MyTeam[1].pointdir_ring.ValueOr(5, 0), 90.0f);
  EXPECT_FLOAT_EQ(wm::MyTeam[1].seen_body, 0.0f);
  // A second foreign team counts as the opponents; the learned name stays the first.
  ASSERT_NE(s.UnkTheirsOf(5), nullptr);
  EXPECT_EQ(s.UnkTheirsOf(5)->count, 2);
  EXPECT_EQ(s.UnkTeamlessOf(5)->count, 1);
  // Distances printed as 0.1 become the table's first distance; equal distances keep
  // the first landmark as the closest.
  PolarSighting sg;
  ASSERT_TRUE(wm::PitchInfo.Markers[Flag_C].GetSighting(5, sg));
  EXPECT_NEAR(sg.dist, 0.02617f, 1e-6);
  EXPECT_EQ(s.ClosestMarkerOf(5), Flag_C);
  // A line followed by another object is not recorded.
  EXPECT_EQ(s.LineCountOf(5), 0);
}

// Every object tells the quality it was sent in; each one that disagrees with the view
// in force is reported, not only the first of the sight.
TEST(See, ViewQualityCheckedForEveryObject) {
  Fresh();
  enable_my_error = 1;
  testing::internal::CaptureStdout();
  Perceptron::sensory.Parse("(see 9 ((b) 3 4) ((f c) 10) ((f t 0) 12) ((l b) 20 10))");
  const std::string console = testing::internal::GetCapturedStdout();
  enable_my_error = 0;
  int lines = 0;
  for (std::size_t at = console.find("View quality 1 correct?"); at != std::string::npos;
       at = console.find("View quality 1 correct?", at + 1))
    ++lines;
  EXPECT_EQ(lines, 2) << console;
}

UniformTime g_fake_now;
UniformTime FakeNow() { return g_fake_now; }
void AtMs(double ms) {
  const long long us = 1000000000LL + static_cast<long long>(ms * 1000);
  g_fake_now.sec = us / 1000000;
  g_fake_now.usec = us % 1000000;
}

// The view timing at a see, E ms after the sense_body (send_step 150, sense_body_step
// 100): a narrow view is asked for while its sight (75 ms on) still comes within the
// cycle, 75 + E - 2 >= 100; otherwise a narrow or wide view goes back to normal. Any
// other desired width is simply taken.
TEST(ViewTiming, NarrowOnlyWhileItsSightComesWithinTheCycle) {
  const struct {
    const char* what;
    VIEWWIDTH desired;
    VIEWQUALITY quality;
    VIEWWIDTH view;
    double E;
    const char* sent;  // "" for none
  } cases[] = {
      {"30 ms: to narrow", VW_Narrow, VQ_High, VW_Normal, 30, "(change_view narrow high)"},
      {"27 ms, the edge: to narrow", VW_Narrow, VQ_High, VW_Wide, 27, "(change_view narrow high)"},
      {"30 ms, low quality", VW_Narrow, VQ_Low, VW_Normal, 30, "(change_view narrow low)"},
      {"30 ms, already narrow", VW_Narrow, VQ_High, VW_Narrow, 30, ""},
      {"20 ms, narrow: to normal", VW_Narrow, VQ_High, VW_Narrow, 20, "(change_view normal high)"},
      {"26.5 ms, wide: to normal", VW_Narrow, VQ_High, VW_Wide, 26.5, "(change_view normal high)"},
      {"20 ms, normal: stays", VW_Narrow, VQ_High, VW_Normal, 20, ""},
      {"wide desired", VW_Wide, VQ_High, VW_Normal, 20, "(change_view wide high)"},
      {"normal desired and in force", VW_Normal, VQ_High, VW_Normal, 60, ""},
  };
  ASSERT_EQ(ServerParam::send_step, 150);
  ASSERT_EQ(ServerParam::sense_body_step, 100);
  testsupport::UdpSink sink;
  World::stopwatch.SetClock(FakeNow);
  for (const auto& c : cases) {
    Fresh();
    Sensory& s = Perceptron::sensory;
    s.LastSenseTime = 40;
    AtMs(0);
    World::stopwatch.TimeNow(SenseReceived, 40);
    AtMs(c.E);
    World::stopwatch.TimeNow(SightReceived, 40);
    ASSERT_FLOAT_EQ(World::stopwatch.Scale(), 1.0f);
    s.DesireWidth = c.desired;
    s.DesireQuality = c.quality;
    s.ViewWidth = c.view;
    sink.TakeAll();
    s.Make_ViewModeDecision();
    const std::vector<std::string> sent = sink.TakeAll();
    if (*c.sent == '\0') {
      EXPECT_TRUE(sent.empty()) << c.what << ": " << sent[0];
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.what;
      EXPECT_EQ(sent[0], std::string(c.sent) + '\0') << c.what;
    }
  }
  World::stopwatch.SetClock(nullptr);
}

// The direction confidences: each cycle without a sight decays them by 0.95; a sight
// sets the sectors well inside the view (centre within 0.8 x half the width of the
// head direction) to full confidence, aged by the cycles since that sight.
TEST(ViewTiming, DirectionConfidencesDecayAndASightRenewsItsSectors) {
  const struct {
    const char* what;
    bool newsight;
    int sight;  // cycle of the latest see
    float inside, outside;
  } cases[] = {
      {"no sight for two cycles", false, 10, 0.5f * 0.9025f, 0.5f * 0.9025f},
      {"a sight this cycle", true, 12, 1.0f, 0.5f * 0.9025f},
      {"a sight of the cycle before", true, 11, 0.95f, 0.5f * 0.9025f},
  };
  const int n = ClientParam::num_divisions;
  ASSERT_EQ(n, 48);
  for (const auto& c : cases) {
    Fresh();
    Sensory& s = Perceptron::sensory;
    s.ViewWidth = VW_Normal;  // half width 45: within 36 degrees of the head
    s.DirConfTime = 10;
    s.LastSightTime = c.sight;
    wm::Self.headfacing_ring.Store(c.sight, 90.0f);
    float* conf = wm::FieldInfo.dirdanger.dirconf;
    for (int i = 0; i < n; ++i) conf[i] = 0.5f;
    s.Update_dirconf(12, c.newsight);
    EXPECT_EQ(s.DirConfTime, 12) << c.what;
    for (int i = 0; i < n; ++i) {
      const float centre = (i + 0.5f) * 7.5f;  // sectors 7 (56.25) to 16 (123.75) are inside
      const bool inside = std::fabs(centre - 90.0f) < 36.0f;
      EXPECT_NEAR(conf[i], inside ? c.inside : c.outside, 1e-5) << c.what << ", sector " << i;
    }
  }
}

// An object that goes on past its pointing direction is reported as such; text that stops
// the reading earlier is reported as unreadable, not as an object with too much data. The
// next object is read either way.
TEST(See, ObjectDataTooLongOrUnreadable) {
  const struct {
    const char* object;
    const char* line;  // the console line, or "" for none
  } cases[] = {
      {"((p \"Beta\" 4) 10 20 0.1 0.2 30 40 50)", ""},
      {"((p \"Beta\" 4) 10 20 0.1 0.2 30 40 50 60)", "Should be done with object info here"},
      {"((b) 10 20 0.1 0.2 30 40 50 60)", "Should be done with object info here"},
      {"((b) 10 x)", "Unreadable object data skipped: 'x)"},
      {"((p \"Beta\" 4) 10 20 0.1 ?? 30)", "Unreadable object data skipped: '?? 30)"},
  };
  for (const auto& c : cases) {
    Fresh();
    enable_my_error = 1;
    testing::internal::CaptureStdout();
    Perceptron::sensory.Parse((std::string("(see 9 ") + c.object + " ((f c) 15 0))").c_str());
    const std::string console = testing::internal::GetCapturedStdout();
    enable_my_error = 0;
    if (*c.line == '\0') {
      EXPECT_EQ(console, "") << c.object;
    } else {
      EXPECT_NE(console.find(c.line), std::string::npos) << c.object << "\n" << console;
      const char* other = console.find("Should be done") != std::string::npos &&
                                  std::string(c.line).rfind("Unreadable", 0) == 0
                              ? "Should be done"
                              : nullptr;
      EXPECT_EQ(other, nullptr) << c.object << "\n" << console;
    }
    EXPECT_EQ(Perceptron::sensory.MarkerCountOf(9), 1) << c.object;
  }
}

// Fullstate values go to the records the player lookup names: the own number is the
// agent's record, the opponents' numbers theirs.
TEST(Fullstate, ValuesReachTheAgentAndThePlayers) {
  for (char side : {'l', 'r'}) {
    Fresh(side, 3);
    wm::Self.has_fullstate = false;
    for (auto* team : {wm::MyTeam, wm::TheirTeam})
      for (int i = 0; i < 11; ++i) team[i].has_fullstate = false;
    Perceptron::sensory.Parse(side == 'l'
                                  ? "(fullstate 5 (ball 1 2 0.1 0.2) (l 3 10 20 0 0 30 0 1 2 3) (r 2 -5 6 0 0 0 0 0 0 0))"
                                  : "(fullstate 5 (ball 1 2 0.1 0.2) (r 3 10 20 0 0 30 0 1 2 3) (l 2 -5 6 0 0 0 0 0 0 0))");
    const float sign = side == 'l' ? 1.0f : -1.0f;
    EXPECT_TRUE(wm::Self.has_fullstate) << side;
    EXPECT_FLOAT_EQ(wm::Self.fs_pos.ValueOr(5, TVector<float>()).x, sign * 10.0f) << side;
    EXPECT_FALSE(wm::MyTeam[2].has_fullstate) << side;
    EXPECT_TRUE(wm::TheirTeam[1].has_fullstate) << side;
    EXPECT_FLOAT_EQ(wm::TheirTeam[1].fs_pos.ValueOr(5, TVector<float>()).y, sign * 6.0f) << side;
    EXPECT_FLOAT_EQ(wm::ball.fs_pos.ValueOr(5, TVector<float>()).x, sign * 1.0f) << side;
  }
}

TEST(See, TwelfthUnnumberedIgnoredAndGoalByPosition) {
  Fresh();
  std::string msg = "(see 7";
  for (int i = 0; i < 13; ++i) msg += " ((p \"Beta\") " + std::to_string(30 + i) + " 1)";
  msg += " ((G) 20 0))";
  wm::Self.pos = TVector<float>(-10, 0);
  Perceptron::sensory.Parse(msg.c_str());
  EXPECT_EQ(Perceptron::sensory.UnkTheirsOf(7)->count, 11);
  EXPECT_EQ(Perceptron::sensory.MarkerOf(7, 0), Goal_L);
  wm::Self.pos = TVector<float>(0, 0);
  msg.replace(5, 1, "8");
  Perceptron::sensory.Parse(msg.c_str());
  EXPECT_EQ(Perceptron::sensory.MarkerOf(8, 0), Goal_R);
}

TEST(See, FlagNamesAllKnown) {
  // Every landmark name the server prints maps onto its own marker.
  const std::map<std::string, MarkerType> names = {
      {"g l", Goal_L}, {"g r", Goal_R}, {"f c", Flag_C}, {"f c t", Flag_CT}, {"f c b", Flag_CB},
      {"f l t", Flag_LT}, {"f l b", Flag_LB}, {"f r t", Flag_RT}, {"f r b", Flag_RB},
      {"f p l t", Flag_PLT}, {"f p l c", Flag_PLC}, {"f p l b", Flag_PLB}, {"f p r t", Flag_PRT},
      {"f p r c", Flag_PRC}, {"f p r b", Flag_PRB}, {"f g l t", Flag_GLT}, {"f g l b", Flag_GLB},
      {"f g r t", Flag_GRT}, {"f g r b", Flag_GRB}, {"f t l 50", Flag_TL50}, {"f t l 10", Flag_TL10},
      {"f t 0", Flag_T0}, {"f t r 30", Flag_TR30}, {"f b l 40", Flag_BL40}, {"f b 0", Flag_B0},
      {"f b r 50", Flag_BR50}, {"f l t 30", Flag_LT30}, {"f l 0", Flag_L0}, {"f l b 20", Flag_LB20},
      {"f r t 10", Flag_RT10}, {"f r 0", Flag_R0}, {"f r b 30", Flag_RB30}};
  for (const auto& n : names) {
    Fresh();
    const std::string msg = "(see 3 ((" + n.first + ") 12.5 4))";
    Perceptron::sensory.Parse(msg.c_str());
    ASSERT_EQ(Perceptron::sensory.MarkerCountOf(3), 1) << n.first;
    EXPECT_EQ(Perceptron::sensory.MarkerOf(3, 0), n.second) << n.first;
  }
  // Malformed names are not recorded.
  for (const char* bad : {"f x", "f t l 9", "f p q t", "f l t 7"}) {
    Fresh();
    const std::string msg = std::string("(see 3 ((") + bad + ") 12.5 4))";
    Perceptron::sensory.Parse(msg.c_str());
    EXPECT_EQ(Perceptron::sensory.MarkerCountOf(3), 0) << bad;
  }
}

TEST(See, OlderSightDroppedAndFlags) {
  Fresh();
  Sensory& s = Perceptron::sensory;
  s.Parse("(see 41 ((f c) 10 0))");
  s.Parse("(see 40 ((f c t) 10 0))");
  EXPECT_EQ(s.LastSightTime, 40);
  EXPECT_EQ(s.MarkerCountOf(40), 0);
  Fresh();
  s.NewSense = s.NewHear = true;
  s.Parse("(see 2 ((f c) 10 0))");
  EXPECT_TRUE(s.NewSight);
  EXPECT_FALSE(s.SecondSight);
  s.Parse("(see 2 ((f c) 10 0))");
  EXPECT_TRUE(s.SecondSight);
  s.Parse("(see 2 ((f c) 10 0))");
  EXPECT_TRUE(s.NewSight);
  EXPECT_FALSE(s.SecondSight);
  EXPECT_FALSE(s.NewSense);
  EXPECT_FALSE(s.NewHear);
}

TEST(InitReply, Cases) {
  Fresh();
  Sensory& s = Perceptron::sensory;
  EXPECT_TRUE(s.Parse_initialize_message("(init l 3 before_kick_off)"));
  EXPECT_EQ(wm::situation.MySide, 'l');
  EXPECT_EQ(Agent::MyNumber, 3);
  ASSERT_EQ(wm::situation.HeardModeCount, 1);
  EXPECT_EQ(wm::situation.HeardModes[0], PM_Before_Kick_Off);
  EXPECT_EQ(wm::situation.KickOffMode, KO_Mine);
  EXPECT_EQ(s.MyGoal, Goal_L);

  Fresh();
  ClientParam::IP_reconnect = 5;
  EXPECT_TRUE(s.Parse_initialize_message("(reconnect r play_on)"));
  EXPECT_EQ(wm::situation.MySide, 'r');
  EXPECT_EQ(wm::situation.TheirSide, 'l');
  EXPECT_EQ(Agent::MyNumber, 5);
  EXPECT_EQ(wm::situation.HeardModes[0], PM_Play_On);
  EXPECT_EQ(s.MyGoal, Goal_R);

  Fresh();
  EXPECT_FALSE(s.Parse_initialize_message("(error illegal_teamname_or_too_long_teamname)"));
  EXPECT_FALSE(s.Parse_initialize_message("(init x 3 play_on)"));
  // A play-mode word longer than the reader's room is cut, not written past it.
  const std::string longword = "(init l 2 b" + std::string(500, 'x') + ")";
  EXPECT_TRUE(s.Parse_initialize_message(longword.c_str()));
  Agent::MyNumber = 1;
}

TEST(PlayModes, QueueAndChangeConsequences) {
  Fresh();
  Situation& st = wm::situation;
  for (int i = 0; i < 6; ++i) st.HearMode(static_cast<TeamPlayMode>(i + 2));
  EXPECT_EQ(st.HeardModeCount, 1);
  EXPECT_EQ(st.HeardModes[0], PM_Their_Corner_Kick);

  struct Case {
    TeamPlayMode before, heard, result;
  };
  const Case cases[] = {
      {PM_My_Free_Kick, PM_My_Goalie_Catch_Ball, PM_My_Free_Kick},
      {PM_Play_On, PM_My_Goalie_Catch_Ball, PM_My_Goalie_Catch_Ball},
      {PM_Play_On, PM_Their_Kick_In, PM_Their_Kick_In},
  };
  for (const auto& c : cases) {
    Fresh();
    st.PlayMode = c.before;
    st.SetPlayMode(c.heard);
    EXPECT_EQ(st.PlayMode, c.result);
    EXPECT_EQ(st.PrevPlayMode, c.before);
  }
  // Leaving play_on forgets the other players; kick-off puts the ball at the centre.
  Fresh();
  st.CurrentTime = 50;
  wm::TheirTeam[3].conf = 1.0f;
  wm::TheirTeam[3].known = true;
  st.PlayMode = PM_Play_On;
  st.HearMode(PM_My_Kick_Off);
  st.UpdateMode();
  EXPECT_EQ(wm::TheirTeam[3].conf, 0.0f);
  EXPECT_FALSE(wm::TheirTeam[3].known);
  EXPECT_EQ(wm::ball.conf, 1.0f);
  EXPECT_EQ(wm::ball.pos, TVector<float>(0, 0));
  EXPECT_EQ(st.ModeChangeTime, 50);
}

TEST(PlayModes, GameStateTable) {
  Fresh();
  Situation& st = wm::situation;
  wm::ball.kickable = false;
  struct Case {
    int mode;
    GameState state;
  };
  const Case cases[] = {{0, GS_None},          {1, GS_Before_Kick_Off}, {2, GS_Our_Set_Play},
                        {3, GS_Their_Set_Play}, {10, GS_Our_Set_Play},   {11, GS_Their_Set_Play},
                        {12, GS_None},          {14, GS_None},           {15, GS_Our_Set_Play},
                        {16, GS_Their_Set_Play}, {17, GS_Play_On},        {18, GS_None},
                        {27, GS_Our_Set_Play},  {28, GS_Their_Set_Play}, {29, GS_Penalty},
                        {38, GS_Penalty},       {39, GS_None},           {40, GS_None}};
  for (const auto& c : cases) {
    st.PlayMode = static_cast<TeamPlayMode>(c.mode);
    EXPECT_EQ(st.JudgeGameState(), c.state) << c.mode;
  }
  // In play_on with the ball kickable the state stays.
  st.PlayMode = PM_My_Free_Kick;
  st.JudgeGameState();
  st.PlayMode = PM_Play_On;
  wm::ball.kickable = true;
  EXPECT_EQ(st.JudgeGameState(), GS_Our_Set_Play);
  wm::ball.kickable = false;
  // Attack mode: attackness 0.8, defendness 0.5, ball at x = 0 gives e = 0.65.
  EXPECT_TRUE(st.SetSituationMode(0.8f, 0.5f, 0.5f, TVector<float>(0, 0)));
  EXPECT_FALSE(st.SetSituationMode(0.8f, 0.5f, 0.49f, TVector<float>(0, 0)));
}

TEST(PlayModes, OurGoalKickForFieldPlayer) {
  Fresh();
  Situation& st = wm::situation;
  ClientParam::goalie = false;
  st.PlayMode = PM_My_Goal_Kick;
  wm::ball.conf = 1.0f;
  wm::ball.vel_conf = 1.0f;
  wm::ball.speed = 0.0f;
  wm::ball.pos = wm::PitchInfo.our_goalkick_spot_top;
  EXPECT_EQ(st.JudgeGameState(), GS_Our_Set_Play);
  wm::ball.speed = 0.6f;
  EXPECT_EQ(st.JudgeGameState(), GS_Play_On);
  wm::ball.speed = 0.0f;
  wm::ball.pos = wm::PitchInfo.our_goalkick_spot_top + TVector<float>(1.8f, 0);
  EXPECT_EQ(st.JudgeGameState(), GS_Play_On);
  wm::ball.conf = 0.0f;
  EXPECT_EQ(st.JudgeGameState(), GS_Our_Set_Play);
}

TEST(WorldModel, PlayerLookup) {
  Fresh('l', 4);
  struct Case {
    const char* which;
    int n;
    Player* expected;
  };
  const Case cases[] = {
      {"get", 4, &wm::Self},           {"get", 3, &wm::MyTeam[2]},     {"get", 14, &wm::TheirTeam[2]},
      {"get", 23, &wm::NULLPLAYER},    {"get", 34, &wm::NULLPLAYER},   {"get", 78, &wm::NULLPLAYER},
      {"get", 0, &wm::NULLPLAYER},     {"get", -1, &wm::NULLPLAYER},   {"my", 15, &wm::NULLPLAYER},
      {"my", 4, &wm::Self},            {"their", 4, &wm::TheirTeam[3]}, {"their", 14, &wm::TheirTeam[2]},
      {"their", 3, &wm::TheirTeam[2]}, {"their", 30, &wm::NULLPLAYER}, {"their", 0, &wm::NULLPLAYER},
  };
  for (const auto& c : cases) {
    Player* got = std::string(c.which) == "get" ? &wm::GetPlayer(c.n)
                  : std::string(c.which) == "my" ? &wm::MyPlayer(c.n)
                                                 : &wm::TheirPlayer(c.n);
    EXPECT_EQ(got, c.expected) << c.which << " " << c.n;
  }
  EXPECT_EQ(&wm::GetPlayer(23), &wm::GetPlayer(34));
  EXPECT_EQ(&wm::GetPlayer('r', 3), &wm::TheirTeam[2]);
  EXPECT_EQ(&wm::GetPlayer('l', 3), &wm::MyTeam[2]);
  Agent::MyNumber = 1;
}

TEST(Pitch, MirroredForTheRightSide) {
  Pitch p;
  p.Initialize(true);
  EXPECT_EQ(p.Markers[Goal_R].pos, TVector<float>(-52.5f, 0));
  EXPECT_EQ(p.Markers[Flag_TL50].pos, TVector<float>(50.0f, 39.0f));
  EXPECT_FLOAT_EQ(p.Lines[SL_Left].global_angle(), 90.0f);
  Pitch q;
  q.Initialize(false);
  EXPECT_EQ(q.Markers[Flag_TL50].pos, TVector<float>(-50.0f, -39.0f));
  EXPECT_EQ(q.Markers[Flag_RB30].pos, TVector<float>(57.5f, 30.0f));
  EXPECT_FLOAT_EQ(q.Lines[SL_Left].global_angle(), 270.0f);
  // The regions are the own team's on both sides.
  EXPECT_FLOAT_EQ(p.shoot_box.left, q.shoot_box.left);
  EXPECT_FLOAT_EQ(q.shoot_box.left, 41.5f);
  EXPECT_NEAR(q.shoot_box.bottom, 14.66f, 1e-4);
  EXPECT_NEAR(q.middle_zone.left, -14.9625f, 1e-4);
  EXPECT_NEAR(q.middle_zone.right, 25.2f, 1e-4);
}

TEST(TrackedObjects, PendingSightTimes) {
  struct Case {
    std::vector<int> enrolled, pending;
    int latest;
  };
  const Case cases[] = {{{5, 6, 7, 8}, {5, 6, 7}, 8}, {{7, 5}, {5, 7}, 7}, {{5, 5}, {5}, 5},
                        {{6, 7, 8, 4}, {4, 6, 7}, 8}};
  for (const auto& c : cases) {
    Ball b;
    for (int t : c.enrolled) b.set_polar(10.0f, 5.0f, t);
    ASSERT_EQ(b.PendingCount(), static_cast<int>(c.pending.size()));
    for (std::size_t i = 0; i < c.pending.size(); ++i) EXPECT_EQ(b.PendingTime(i), c.pending[i]);
    EXPECT_EQ(b.LatestSightTime(), c.latest);
  }
  Ball b;
  b.set_polar(30.0f, 12, 4);
  b.set_polar(40.0f, 5);
  EXPECT_EQ(b.PendingCount(), 1);
  PolarSighting sg;
  ASSERT_TRUE(b.GetSighting(5, sg));
  EXPECT_FLOAT_EQ(sg.dist, 12.0f);
}

// Truncated and mutated copies of every kind of real message go through the dispatcher:
// nothing may crash, hang, or write outside the records (the sanitizer build checks).
TEST(Fuzz, TruncatedAndMutatedRealMessages) {
  Fresh();
  std::vector<std::string> samples;
  for (const char* f : {"field-player.txt", "goalie.txt", "reconnect-and-errors.txt"}) {
    std::map<std::string, int> per_kind;
    for (const auto& m : Received(f)) {
      const std::string key = m.substr(0, std::min<std::size_t>(m.size(), 6));
      if (per_kind[key]++ < 3) samples.push_back(m);
    }
  }
  samples.push_back("(fullstate 5 (ball 1 2 0.1 0.2) (l 3 1 2 0 0 10 20 1 2 3) (r 99 1 2 0 0 0 0 0 0 0))");
  samples.push_back("(see 2147483647 ((b) 1 2))");
  std::mt19937 rng(12345);
  const std::string alphabet = "() \"-.0123456789abcdeflnprstPFGB";
  char buf[8192];
  for (const auto& m : samples) {
    for (std::size_t cut = 0; cut <= m.size(); cut += 1 + m.size() / 60) {
      std::memset(buf, 0, sizeof buf);
      std::memcpy(buf, m.data(), std::min(cut, sizeof buf - 1));
      Perceptron::sensory.Parse(buf);
    }
    for (int k = 0; k < 20; ++k) {
      std::string x = m.substr(0, sizeof buf - 1);
      for (int j = 0; j < 4 && !x.empty(); ++j) x[rng() % x.size()] = alphabet[rng() % alphabet.size()];
      std::memcpy(buf, x.c_str(), x.size() + 1);
      Perceptron::sensory.Parse(buf);
    }
    if (Perceptron::sensory.MessageKind == SensorMessageKind::SenseBody) {
      wm::situation.CurrentTime = Perceptron::sensory.LastSenseTime;
      Perceptron::sensory.Update();
    }
  }
  Perceptron::sensory.Update();
  // The null player never receives anything.
  EXPECT_EQ(wm::NULLPLAYER.PendingCount(), 0);
  EXPECT_FALSE(wm::NULLPLAYER.has_fullstate);
  EXPECT_LE(Perceptron::TheirTeamNameLen, Perceptron::TEAM_NAME_CAPACITY - 1);
}

// Every real message of the transcripts is read without a console complaint.
TEST(Transcripts, ParseWithoutComplaint) {
  for (const char* f : {"field-player.txt", "goalie.txt", "reconnect-and-errors.txt"}) {
    Fresh();
    enable_my_error = 1;
    testing::internal::CaptureStdout();
    std::ifstream in(std::string(TRANSCRIPT_DIR) + "/" + f);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t sent = line.find(" > (change_view ");
      if (sent != std::string::npos) {
        const std::string v = line.substr(sent + 16);
        const int w = v.rfind("narrow", 0) == 0 ? VW_Narrow : v.rfind("wide", 0) == 0 ? VW_Wide : VW_Normal;
        Perceptron::sensory.NoteViewChangeSent(w, v.find("low") != std::string::npos ? VQ_Low : VQ_High);
        continue;
      }
      const std::size_t mark = line.find(" < ");
      if (mark == std::string::npos) continue;
      const std::string m = line.substr(mark + 3);
      if (m.rfind("(init", 0) == 0 || m.rfind("(reconnect", 0) == 0) continue;
      Perceptron::sensory.Parse(m.c_str());
      if (Perceptron::sensory.MessageKind == SensorMessageKind::SenseBody) {
        wm::situation.CurrentTime = Perceptron::sensory.LastSenseTime;
        Perceptron::sensory.Update();
      }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    enable_my_error = 0;
    EXPECT_EQ(out.substr(0, 2000), "") << f;
  }
}

namespace {

// A quiet sense_body of cycle T with one group replaced: `from` is the text of the
// good message that `to` stands in for.
std::string SenseBodyWith(int T, const std::string& from, const std::string& to) {
  char buf[640];
  std::snprintf(buf, sizeof buf,
                "(sense_body %d (view_mode high normal) (stamina 7000 0.9) (speed 0.5 10) (head_angle 20) "
                "(kick 1) (dash 2) (turn 3) (say 4) (turn_neck 5) (catch 0) (move 1) (change_view 2) "
                "(arm (movable 0) (expires 0) (target 0 0) (count 0)) (focus (target l 4) (count 1)) "
                "(tackle (expires 0) (count 2)))",
                T);
  std::string m = buf;
  if (!from.empty()) {
    const std::size_t at = m.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) m.replace(at, from.size(), to);
  }
  return m;
}

// Parses a message with the console on; returns what it printed.
std::string ConsoleOf(const std::string& message) {
  enable_my_error = 1;
  testing::internal::CaptureStdout();
  Perceptron::sensory.Parse(message.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  enable_my_error = 0;
  return out;
}

int LineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

// A sense_body carrying a number the server cannot send is skipped as a whole: one
// console line, the cycle, the records, the view mode and the command counts stay.
TEST(RangeChecks, SenseBodyOutOfRangeKeepsTheModel) {
  struct Case {
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"(stamina 7000 0.9)", "(stamina -1 0.9)"},
      {"(stamina 7000 0.9)", "(stamina 8001 0.9)"},
      {"(stamina 7000 0.9)", "(stamina 7000 1.5)"},
      {"(speed 0.5 10)", "(speed 77777777777777777777777777 10)"},
      {"(speed 0.5 10)", "(speed -0.5 10)"},
      {"(speed 0.5 10)", "(speed 0.5 720)"},
      {"(head_angle 20)", "(head_angle 1000)"},
      {"(kick 1)", "(kick -1)"},
      {"(dash 2)", "(dash 2147483647)"},
      {"(turn 3)", "(turn -2147483648)"},
      {"(say 4)", "(say 99999999999)"},
      {"(turn_neck 5)", "(turn_neck -5)"},
      {"(catch 0)", "(catch -3)"},
      {"(move 1)", "(move 16777217)"},
      {"(change_view 2)", "(change_view -2)"},
      {"(movable 0)", "(movable -1)"},
      {"(expires 0) (target", "(expires 2147483647) (target"},
      {"(target 0 0)", "(target 1234567890123456789012345678901234567890 0)"},
      {"(target 0 0)", "(target 5 9999)"},
      {"(target l 4)", "(target r 99999999999)"},
      {"(target l 4)", "(target l 0)"},
      {"(target l 4)", "(target r 12)"},
      {"(target l 4)", "(target x 4)"},
      {"(count 1)) (tackle", "(count -1)) (tackle"},
      {"(tackle (expires 0)", "(tackle (expires -9)"},
      {"(count 2)))", "(count 2147483647)))"},
  };
  for (const Case& c : cases) {
    Fresh();
    Sensory& s = Perceptron::sensory;
    s.Parse(SenseBodyWith(5, "", "").c_str());
    ASSERT_EQ(s.LastSenseTime, 5);
    Skill::action.ActionsInvalidation();
    const SenseBodyInfo before = s.GetSenseBodyInfo(5);
    const std::string out = ConsoleOf(SenseBodyWith(6, c.from, c.to));
    EXPECT_EQ(LineCount(out), 1) << c.to << "\n" << out;
    EXPECT_NE(out.find("out of range"), std::string::npos) << c.to;
    EXPECT_EQ(s.MessageKind, SensorMessageKind::Other) << c.to;
    EXPECT_EQ(s.LastSenseTime, 5) << c.to;
    EXPECT_EQ(wm::situation.CurrentTime, 5) << c.to;
    EXPECT_EQ(s.SenseRecordTime, 5) << c.to;
    const SenseBodyInfo& now = s.GetSenseBodyInfo(5);
    EXPECT_FLOAT_EQ(now.stamina, before.stamina) << c.to;
    EXPECT_FLOAT_EQ(now.speed, 0.5f) << c.to;
    EXPECT_EQ(now.turncount, 3) << c.to;
    EXPECT_EQ(now.dashcount, 2) << c.to;
    EXPECT_EQ(now.focustarget, 4) << c.to;
    EXPECT_EQ(now.tacklecount, 2) << c.to;
    // The agent's counters follow the last good message, so no "Miss" difference can
    // be taken against a wild count.
    EXPECT_EQ(Skill::action.turn_count, 3) << c.to;
    EXPECT_EQ(Skill::action.tackle_count, 2) << c.to;
  }
  // The same message within range is read: the table tests the ranges, not the texts.
  Fresh();
  Perceptron::sensory.Parse(SenseBodyWith(6, "(target l 4)", "(target r 11)").c_str());
  EXPECT_EQ(Perceptron::sensory.LastSenseTime, 6);
  EXPECT_EQ(Perceptron::sensory.GetSenseBodyInfo(6).focustarget, 22);
}

// A see with one number out of range is skipped whole: one console line, the sight
// cycle and the landmark and ball records stay as they were.
TEST(RangeChecks, SeeOutOfRangeKeepsTheModel) {
  const char* good = "(see 5 ((f c) 13.6 -35 -0 -0.4) ((b) 33.1 -21 0.662 -0.2) ((l r) 40.2 80))";
  const char* bad[] = {
      "(see 6 ((f c) 13.6 -35) ((f r t) 755-9.4) ((b) 3 10))",     // a distance below zero
      "(see 6 ((f c) 13.6 -35) ((b) 99999999999999999999 10))",    // a distance off any pitch
      "(see 6 ((f c) 13.6 -35) ((b) 3 -181))",                     // a direction beyond 180
      "(see 6 ((b) 3 10 1234567890123456789012345678901234567890 0))",  // no finite change
      "(see 6 ((b) 3 10 0.5 -0.2) ((p \"Beta\" 3) 5 4 0 0 500 0))", // a facing beyond 360
      "(see 6 ((p \"Beta\" 3) 5 4 0 0 10 20 200))",                // a pointing direction
      "(see 6 ((f c) 200))",                                       // low quality, a direction
  };
  for (const char* m : bad) {
    Fresh();
    Sensory& s = Perceptron::sensory;
    s.Parse(SenseBodyWith(5, "", "").c_str());
    s.Parse(good);
    ASSERT_EQ(s.LastSightTime, 5);
    const std::string out = ConsoleOf(m);
    EXPECT_EQ(LineCount(out), 1) << m << "\n" << out;
    EXPECT_NE(out.find("out of range"), std::string::npos) << m;
    EXPECT_EQ(s.MessageKind, SensorMessageKind::Other) << m;
    EXPECT_EQ(s.LastSightTime, 5) << m;
    EXPECT_FALSE(s.HasSight(6)) << m;
    EXPECT_EQ(s.MarkerCountOf(6), 0) << m;
  }
}

// A fullstate with a number out of range is skipped whole, the players it names first
// included.
TEST(RangeChecks, FullstateOutOfRangeKeepsTheModel) {
  const char* bad[] = {
      "(fullstate 5 (ball 1 2 0.1 0.2) (l 2 1 2 0 0 0 0 0 0 0) (r 2 -5 99999999999 0 0 0 0 0 0 0))",
      "(fullstate 5 (ball 1 2 0.1 0.2) (l 2 1 2 0 0 0 0 0 0 0) (r 2 -5 6 0 0 720 0 0 0 0))",
      "(fullstate 5 (ball 1 2 77777777777777777777777777 0.2) (l 2 1 2 0 0 0 0 0 0 0))",
  };
  for (const char* m : bad) {
    Fresh('l', 3);
    wm::ball.has_fullstate = false;
    wm::MyTeam[1].has_fullstate = false;
    const std::string out = ConsoleOf(m);
    EXPECT_EQ(LineCount(out), 1) << m << "\n" << out;
    EXPECT_NE(out.find("out of range"), std::string::npos) << m;
    EXPECT_FALSE(wm::ball.has_fullstate) << m;
    EXPECT_FALSE(wm::MyTeam[1].has_fullstate) << m;
  }
}
