// Hear parsing: every referee word for both sides, the own coach's announcements and
// defines (made by the test coach encoder), and teammates' messages.
#include "perception/parsesound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/stopwatch.h"
#include "support/coachmsg.h"
#include "worldmodel/worldmodel.h"

namespace {

using testsupport::CoachAnnouncement;

void Fresh(char side) {
  enable_my_error = 1;
  Perceptron::SetMyTeamName("Alpha");
  Agent::MyNumber = 5;
  wm::situation = Situation();
  wm::situation.MySide = side;
  wm::situation.TheirSide = side == 'l' ? 'r' : 'l';
  wm::situation.CurrentTime = 100;
  wm::isTimeOver = false;
  wm::FieldInfo.their_goalie = -1;
  for (auto& p : wm::TheirTeam) p.is_goalie = false;
  Perceptron::sensory.ForgetRequest = false;
  Perceptron::sensory.PenaltySideLetter = 0;
  ClientParam::AG_RecommendedPoint.clear();
  ClientParam::AG_IKnowTheirGoalieKick = false;
}

struct Heard {
  std::vector<int> modes;
  std::string console;
};

Heard Hear(int T, const std::string& text) {
  wm::situation.HeardModeCount = 0;
  testing::internal::CaptureStdout();
  Perceptron::sensory.Parse_Sound(T, text.c_str());
  Heard h;
  h.console = testing::internal::GetCapturedStdout();
  for (int i = 0; i < wm::situation.HeardModeCount; ++i) h.modes.push_back(wm::situation.HeardModes[i]);
  return h;
}

Heard Referee(const std::string& word) { return Hear(100, " referee " + word + ")"); }

TEST(Referee, EveryWordForBothSides) {
  struct Case {
    const char* word;
    int left;   // mode queued for a left-side player (0 none)
    int right;  // for a right-side player
    const char* console;  // printed for both (empty: nothing)
  };
  const Case cases[] = {
      {"before_kick_off", 1, 1, ""},
      {"back_pass_l", 26, 25, ""},
      {"back_pass_r", 25, 26, ""},
      {"back_pass_x", 25, 25, ""},
      {"corner_kick_l", 6, 7, ""},
      {"corner_kick_r", 7, 6, ""},
      {"corner_kick_x", 0, 0, "corner_kick_?"},
      {"catch_fault_l", 24, 23, ""},
      {"catch_fault_r", 23, 24, ""},
      {"catch_fault_x", 0, 0, "catch_fault_?"},
      {"cxx", 0, 0, "referee c..?"},
      {"drop_ball", 14, 14, ""},
      {"free_kick_fault_l", 22, 21, ""},
      {"free_kick_fault_r", 21, 22, ""},
      {"free_kick_fault_x", 0, 0, ""},
      {"free_kick_l", 10, 11, ""},
      {"free_kick_r", 11, 10, ""},
      {"free_kick_x", 0, 0, "free_kick_?"},
      {"foul_l", 0, 0, ""},
      {"foul_r", 0, 0, ""},
      {"foul_x", 0, 0, "referee f..?"},
      {"goal_kick_l", 8, 9, ""},
      {"goal_kick_r", 9, 8, ""},
      {"goal_kick_x", 0, 0, "goal_kick_?"},
      {"goalie_catch_ball_l", 12, 13, ""},
      {"goalie_catch_ball_r", 13, 12, ""},
      {"goalie_catch_ball_x", 0, 0, "goalie_catch_ball_?"},
      {"goal_x_1", 0, 0, "referee g..?"},
      {"half_time", 18, 18, ""},
      {"indirect_free_kick_l", 27, 28, ""},
      {"indirect_free_kick_r", 28, 27, ""},
      {"indirect_kick", 0, 0, "Referee msg ????"},
      {"kick_in_l", 4, 5, ""},
      {"kick_in_r", 5, 4, ""},
      {"kick_in_x", 0, 0, "kick_in_?"},
      {"kick_off_l", 2, 3, ""},
      {"kick_off_r", 3, 2, ""},
      {"kick_off_x", 0, 0, "kick_off_?"},
      {"kxx", 0, 0, "referee k..?"},
      {"offside_l", 16, 15, ""},
      {"offside_r", 15, 16, ""},
      {"offside_x", 0, 0, "offside_?"},
      {"play_on", 17, 17, ""},
      {"penalty_setup_l", 29, 30, ""},
      {"penalty_ready_l", 31, 32, ""},
      {"penalty_taken_r", 34, 33, ""},
      {"penalty_miss_l", 35, 36, ""},
      {"penalty_score_r", 38, 37, ""},
      {"penalty_onfield_r", 0, 0, ""},
      {"penalty_other", 0, 0, ""},
      {"pxx", 0, 0, ""},
      {"time_extended", 20, 20, ""},
      {"time_up", 19, 19, ""},
      {"time_over", 0, 0, ""},
      {"txx", 0, 0, "referee t..?"},
      {"zebra", 0, 0, "Referee msg ????"},
      // Short words never read past their end: they match no case.
      {"g", 0, 0, "referee g..?"},
      {"f", 0, 0, "referee f..?"},
      {"k", 0, 0, "referee k..?"},
      {"c", 0, 0, "referee c..?"},
      {"o", 0, 0, "offside_?"},
  };
  for (char side : {'l', 'r'}) {
    for (const Case& c : cases) {
      Fresh(side);
      const Heard h = Referee(c.word);
      const int want = side == 'l' ? c.left : c.right;
      if (want == 0) EXPECT_TRUE(h.modes.empty()) << c.word << " " << side;
      else EXPECT_EQ(h.modes, std::vector<int>{want}) << c.word << " " << side;
      if (*c.console == '\0') EXPECT_EQ(h.console, "") << c.word << " " << side;
      else EXPECT_NE(h.console.find(c.console), std::string::npos) << c.word << " " << side << ": " << h.console;
    }
  }
}

TEST(Referee, ScoreKickOffTimeOverAndPenaltySide) {
  struct Case {
    char side;
    const char* word;
    int ours, theirs;
    int kickoff;
  };
  const Case cases[] = {
      {'l', "goal_l_1", 1, 0, KO_Theirs}, {'l', "goal_r_1", 0, 1, KO_Mine},
      {'r', "goal_r_3", 1, 0, KO_Theirs}, {'r', "goal_l_2", 0, 1, KO_Mine},
  };
  for (const Case& c : cases) {
    Fresh(c.side);
    const Heard h = Referee(c.word);
    EXPECT_EQ(h.modes, std::vector<int>{PM_Before_Kick_Off}) << c.word;
    EXPECT_EQ(wm::situation.OurScore, c.ours) << c.word;
    EXPECT_EQ(wm::situation.TheirScore, c.theirs) << c.word;
    EXPECT_EQ(wm::situation.KickOffMode, c.kickoff) << c.word;
  }
  // Half time: the right side kicks off the second half; extra time the left.
  for (char side : {'l', 'r'}) {
    Fresh(side);
    Referee("half_time");
    EXPECT_EQ(wm::situation.KickOffMode, side == 'l' ? KO_Theirs : KO_Mine);
    Referee("time_extended");
    EXPECT_EQ(wm::situation.KickOffMode, side == 'l' ? KO_Mine : KO_Theirs);
  }
  Fresh('l');
  Referee("time_over");
  EXPECT_TRUE(wm::isTimeOver);
  Referee("penalty_onfield_r");
  EXPECT_EQ(Perceptron::sensory.PenaltySideLetter, 'r');
}

// After a goal the server leaves the ball in the goal until the kick-off: the model
// keeps it where it was seen, and puts it at the centre only when the kick-off begins
// (or, at the start of a half, at before_kick_off).
TEST(Referee, BallStaysInTheGoalUntilTheKickOff) {
  struct Case {
    const char* word;  // the word after the goal ("" none)
    bool centre;
  } cases[] = {{"", false}, {"kick_off_r", true}, {"half_time", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Fresh('l');
    Situation& st = wm::situation;
    st.PlayMode = PM_Play_On;
    wm::ball.pos = TVector<float>(53.0f, 2.0f);
    wm::ball.conf = 0.9f;
    Referee("goal_l_1");
    st.UpdateMode();
    ASSERT_EQ(st.PlayMode, PM_Before_Kick_Off);
    EXPECT_EQ(wm::ball.pos, TVector<float>(53.0f, 2.0f));
    EXPECT_FLOAT_EQ(wm::ball.conf, 0.9f);
    if (*c.word == '\0') continue;
    st.CurrentTime = 101;
    Referee(c.word);
    st.UpdateMode();
    if (c.centre) {
      EXPECT_EQ(wm::ball.pos, TVector<float>(0, 0));
      EXPECT_FLOAT_EQ(wm::ball.conf, 1.0f);
    } else {
      EXPECT_EQ(wm::ball.pos, TVector<float>(53.0f, 2.0f));
      // A half's own before_kick_off has the ball on the centre spot again.
      Referee("before_kick_off");
      st.UpdateMode();
      EXPECT_EQ(wm::ball.pos, TVector<float>(0, 0));
    }
  }
}

TEST(Hear, SendersAndShortMessages) {
  Fresh('l');
  const char* ignored[] = {
      " referee Play_on)",         // upper case: printed
      " self \"abc\")",
      " online_coach_right (freeform \"abc\"))",
      " -30 opp \"abc\")",
      " our 3)",                   // the partial form
      " 20 our 3)",                // the message was not heard
      " 20 our 3",                 // cut after the number
      " 20 our",
      " 20 ou",
      "",
      " ",
      " r",
      " referee ",
      " referee training",
      " online_coach_",
      " on",
      " online_coach_x (x)",
  };
  for (const char* text : ignored) {
    Perceptron::sensory.TeamSayTaken = false;
    const Heard h = Hear(100, text);
    EXPECT_TRUE(h.modes.empty()) << text;
    EXPECT_FALSE(Perceptron::sensory.TeamSayTaken) << text;
  }
  EXPECT_NE(Hear(100, " referee Play_on)").console.find("Referee sounds should start with lower case letters!"),
            std::string::npos);
  EXPECT_NE(Hear(100, " online_coach_x (x)").console.find("online_coach_?"), std::string::npos);
  // A teammate's message from the transcript: taken, with direction and speaker.
  Hear(1, " -28 our 2 \"a2t10\")");
  EXPECT_TRUE(Perceptron::sensory.TeamSayTaken);
  EXPECT_FLOAT_EQ(Perceptron::sensory.SayDirection, -28.0f);
  EXPECT_EQ(Perceptron::sensory.SayerNumber, 2);
  EXPECT_EQ(Perceptron::auditorysystem.SpeakerAt(0), 2);
  // Its arrival is stamped for the cycle the control thread handles, which the receive
  // thread may have passed already.
  Perceptron::sensory.LastSenseTime = 42;
  World::stopwatch.SetCurrentCycle(41);
  Hear(42, " -28 our 2 \"a2t10\")");
  EXPECT_EQ(World::stopwatch.MsCheckBetween(TeamSayReceived, TeamSayReceived, 41, -1.0f), 0.0f);
  EXPECT_EQ(World::stopwatch.MsCheckBetween(TeamSayReceived, TeamSayReceived, 42, -1.0f), -1.0f);
  World::stopwatch.SetCurrentCycle(0);
}

class Coach : public ::testing::Test {
 protected:
  void SetUp() override {
    Fresh('l');
    wm::situation.PlayMode = PM_Their_Free_Kick;
    for (int i = 0; i < 11; ++i) {
      a.teammates[i] = TVector<float>(-40.0f + 7 * i, -30.0f + 5.5f * i);
      a.opponents[i] = TVector<float>(45.0f - 8 * i, 28.0f - 5 * i);
    }
    a.ball = TVector<float>(12.3f, -7.7f);
    a.ball_vel = TVector<float>(1.2f, -0.4f);
    a.their_goalie = 1;
  }
  Heard Announce(int T) { return Hear(T, testsupport::CoachHear('l', testsupport::Freeform(a))); }
  CoachAnnouncement a;
};

TEST_F(Coach, AnnouncementOfThisOrThePreviousCycle) {
  const float qx = 2 * 63.0f / 5329, qy = 2 * 45.0f / 5329;
  for (int lag : {0, 1}) {
    SetUp();
    a.cycle = 100 - lag;
    Announce(100);
    EXPECT_TRUE(Perceptron::sensory.ForgetRequest) << lag;
    EXPECT_TRUE(Perceptron::auditorysystem.CoachHeardAt(100 - lag)) << lag;
    for (int i = 0; i < 11; ++i) {
      const Player& opp = wm::TheirTeam[i];
      EXPECT_NEAR(opp.pos.x, a.opponents[i].x, qx);
      EXPECT_NEAR(opp.pos.y, a.opponents[i].y, qy);
      EXPECT_FLOAT_EQ(opp.conf, 1.0f);
      EXPECT_EQ(opp.heard_pos.time, 100 - lag);
      EXPECT_FLOAT_EQ(opp.heard_pos.data.noise, 0.0f);
      const Player& mate = wm::MyPlayer(i + 1);  // the own number gives the agent
      EXPECT_NEAR(mate.pos.x, a.teammates[i].x, qx);
    }
    EXPECT_NEAR(wm::ball.pos.x, 12.3f, qx);
    EXPECT_NEAR(wm::ball.vel.y, -0.4f, 8.0f / 5329);
    EXPECT_EQ(wm::FieldInfo.their_goalie, 1);
    EXPECT_TRUE(wm::TheirTeam[0].is_goalie);
  }
}

// The coach's ball report is taken by the ball model even where the agent's own ball
// is sure enough to refuse a teammate's report of the same ball.
TEST_F(Coach, TheBallModelTakesTheCoachsBallReport) {
  for (int lag : {0, 1}) {
    SetUp();
    Ball& b = wm::ball;
    b.known = true;
    b.lost = false;
    b.last_seen_time = 90;
    b.heard_pass_time = -1000;
    b.vel_ring.Clear();
    a.cycle = 100 - lag;
    Announce(100);
    EXPECT_EQ(b.coach_heard_time, 100 - lag);
    ASSERT_TRUE(b.heard_pos_pending);
    ASSERT_GT(b.conf, 0.9f);
    EXPECT_TRUE(b.Isupdate_heard()) << lag;
    // The same report from a teammate is refused.
    b.coach_heard_time = -1000;
    EXPECT_FALSE(b.Isupdate_heard()) << lag;
  }
}

TEST_F(Coach, StaleShortOrPlayOnAnnouncementsChangeNothing) {
  struct Case {
    const char* what;
    int cycle;
    int T;
    int mode;
    int cut;  // characters cut from the end of the text (0 none)
  };
  const Case cases[] = {
      {"two cycles old", 98, 100, PM_Their_Free_Kick, 0},
      {"a cycle ahead", 101, 100, PM_Their_Free_Kick, 0},
      {"in play on", 100, 100, PM_Play_On, 0},
      {"without the goalkeeper character", 100, 100, PM_Their_Free_Kick, 2},
      {"half the positions", 100, 100, PM_Their_Free_Kick, 50},
  };
  for (const Case& c : cases) {
    SetUp();
    wm::TheirTeam[3].pos = TVector<float>(1.0f, 2.0f);
    wm::situation.PlayMode = static_cast<TeamPlayMode>(c.mode);
    a.cycle = c.cycle;
    std::string text = testsupport::FreeformText(a);
    text.resize(text.size() - c.cut);
    Hear(c.T, testsupport::CoachHear('l', "(freeform \"" + text + "\")"));
    EXPECT_FALSE(Perceptron::sensory.ForgetRequest) << c.what;
    EXPECT_FLOAT_EQ(wm::TheirTeam[3].pos.x, 1.0f) << c.what;
  }
}

TEST_F(Coach, RecommendedPointsByCount) {
  a.cycle = 100;
  a.points = {{TVector<float>(30, 10), 3}, {TVector<float>(-20, -5), 1}};
  Announce(100);
  ASSERT_EQ(ClientParam::AG_RecommendedPoint.size(), 2u);
  EXPECT_TRUE(ClientParam::AG_IKnowTheirGoalieKick);
  EXPECT_EQ(ClientParam::AG_RecommendedPoint[0].happen_times, 3);
  EXPECT_NEAR(ClientParam::AG_RecommendedPoint[1].pos.x, -20.0f, 0.03f);
  // A count of 7 leaves them; 0 empties them; a count of 3 with one point takes it only.
  a.points.clear();
  a.count_override = 7;
  Announce(100);
  EXPECT_EQ(ClientParam::AG_RecommendedPoint.size(), 2u);
  a.count_override = 0;
  Announce(100);
  EXPECT_TRUE(ClientParam::AG_RecommendedPoint.empty());
  EXPECT_FALSE(ClientParam::AG_IKnowTheirGoalieKick);
  a.count_override = 3;
  a.points = {{TVector<float>(5, 5), 2}};
  Announce(100);
  EXPECT_EQ(ClientParam::AG_RecommendedPoint.size(), 1u);
}

TEST_F(Coach, DefinesOfPlayerTypesAndGoalie) {
  wm::playertypes.resize(18);
  Hear(100, testsupport::CoachHear('l', testsupport::DefinePlayerTypes(7, {{3, 5}, {0, 4}, {12, 4}, {4, 99}})));
  EXPECT_EQ(wm::FieldInfo.their_goalie, 7);
  EXPECT_TRUE(wm::TheirTeam[6].is_goalie);
  EXPECT_EQ(wm::TheirTeam[2].player_type, 5);
  EXPECT_EQ(wm::TheirTeam[3].player_type, 0);  // type out of range: unchanged
  // The opponents' coach is not ours.
  Fresh('l');
  Hear(100, testsupport::CoachHear('r', testsupport::DefinePlayerTypes(9, {})));
  EXPECT_EQ(wm::FieldInfo.their_goalie, -1);
  // A formation define with an oversized text is read within bounds.
  Hear(100, testsupport::CoachHear('l', testsupport::DefineFormation(3, std::string(20000, '1'))));
  Hear(100, testsupport::CoachHear('l', "(define \"F"));
}

TEST_F(Coach, FormationDefineLoadsTheOpponentsNetwork) {
  wm::oppformation = OppFormation();
  Hear(100, testsupport::CoachHear('l', testsupport::DefineFormation(3, "2 2 2 0 0 0.5 0 0 0.5 purelin")));
  EXPECT_TRUE(wm::oppformation.loaded[3]);
  EXPECT_FALSE(wm::oppformation.loaded[2]);
  TVector<float> out;
  ASSERT_TRUE(wm::oppformation.GetGeneralPoint(TVector<float>(30, -20), 4, out));
  EXPECT_NEAR(out.x, 15.0f, 1e-4f);
  EXPECT_NEAR(out.y, -10.0f, 1e-4f);
  // A bad text leaves the slot unloaded.
  Hear(100, testsupport::CoachHear('l', testsupport::DefineFormation(3, "2 2")));
  EXPECT_FALSE(wm::oppformation.loaded[3]);
  // An index beyond the eleven networks is skipped with one console line.
  for (int index : {11, 2147483647, -1}) {
    wm::oppformation = OppFormation();
    const Heard h = Hear(100, testsupport::CoachHear('l', testsupport::DefineFormation(index, "2 2 2 0 0 0.5 0 0 0.5 purelin")));
    EXPECT_EQ(std::count(h.console.begin(), h.console.end(), '\n'), 1) << index << h.console;
    EXPECT_NE(h.console.find("out of range"), std::string::npos) << index;
    for (bool loaded : wm::oppformation.loaded) EXPECT_FALSE(loaded) << index;
  }
  wm::oppformation = OppFormation();
}

}  // namespace

// A teammate's message with a direction or speaker out of range is skipped with one
// console line; the last good message's direction and speaker stay.
TEST(Hear, OutOfRangeNumbersAreSkipped) {
  const char* bad[] = {
      " 181 our 2 \"a2t10\")",
      " -720 our 2 \"a2t10\")",
      " 77777777777777777777777777777777777777777 our 2 \"a2t10\")",
      " -28 our 12 \"a2t10\")",
      " -28 our 0 \"a2t10\")",
      " -28 our 99999999999 \"a2t10\")",
  };
  for (const char* text : bad) {
    Fresh('l');
    Hear(1, " -28 our 2 \"a2t10\")");
    ASSERT_TRUE(Perceptron::sensory.TeamSayTaken);
    Perceptron::sensory.TeamSayTaken = false;
    const Heard h = Hear(2, text);
    EXPECT_EQ(std::count(h.console.begin(), h.console.end(), '\n'), 1) << text << h.console;
    EXPECT_NE(h.console.find("out of range"), std::string::npos) << text;
    EXPECT_FALSE(Perceptron::sensory.TeamSayTaken) << text;
    EXPECT_FLOAT_EQ(Perceptron::sensory.SayDirection, -28.0f) << text;
    EXPECT_EQ(Perceptron::sensory.SayerNumber, 2) << text;
  }
}
