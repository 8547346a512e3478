// The server model against the real transcripts and against the closed forms of its
// physics.
#include "servermodel/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace servermodel;

namespace {

struct Line {
  double seconds;
  bool received;
  std::string text;
};

std::vector<Line> transcript(const std::string& name) {
  std::ifstream in(std::string(TRANSCRIPT_DIR) + "/" + name);
  std::vector<Line> out;
  std::string s;
  while (std::getline(in, s)) {
    std::size_t a = s.find(' ');
    if (a == std::string::npos || a + 3 > s.size()) continue;
    out.push_back({std::atof(s.substr(0, a).c_str()), s[a + 1] == '<', s.substr(a + 3)});
  }
  return out;
}

std::vector<std::string> received(const std::vector<Line>& lines, const std::string& prefix) {
  std::vector<std::string> out;
  for (const Line& l : lines)
    if (l.received && l.text.compare(0, prefix.size(), prefix) == 0) out.push_back(l.text);
  return out;
}

// Every message each player got, in order.
struct Inbox {
  std::map<int, std::vector<std::string>> by_player;
  void attach(Model& m) {
    m.set_sender([this](int id, const std::string& t) { by_player[id].push_back(t); });
  }
  std::vector<std::string> take(int id) {
    std::vector<std::string> v;
    v.swap(by_player[id]);
    return v;
  }
  static std::vector<std::string> starting(const std::vector<std::string>& v, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& s : v)
      if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
  }
};

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The object group ((name) ...) of a see with its change fields removed.
std::string without_changes(std::string see, const std::string& name) {
  std::size_t at = see.find("((" + name + ") ");
  if (at == std::string::npos) return see;
  std::size_t start = at + name.size() + 4, end = see.find(')', start);
  std::size_t first = see.find(' ', start);
  std::size_t second = see.find(' ', first + 1);
  if (second != std::string::npos && second < end) see.erase(second, end - second);
  return see;
}

// "(hear T DIR ...)": DIR, and the text after it.
bool hear_parts(const std::string& h, const std::string& time, int* dir, std::string* rest) {
  std::string head = "(hear " + time + " ";
  if (h.compare(0, head.size(), head) != 0) return false;
  const char* p = h.c_str() + head.size();
  char* end = nullptr;
  long d = std::strtol(p, &end, 10);
  if (end == p || *end != ' ') return false;
  *dir = static_cast<int>(d);
  *rest = std::string(end + 1);
  return true;
}

// The shape of a sense_body: numbers, view mode and focus target replaced.
std::string shape(const std::string& s) {
  std::string t;
  for (std::size_t i = 0; i < s.size();) {
    bool starts = std::isdigit(static_cast<unsigned char>(s[i])) ||
                  (s[i] == '-' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])));
    if (!starts) {
      t += s[i++];
      continue;
    }
    ++i;
    while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) ++i;
    t += 'N';
  }
  for (const char* q : {"high", "low"})
    for (const char* w : {"narrow", "normal", "wide"})
      t = replaced(t, std::string("(view_mode ") + q + " " + w + ")", "(view_mode Q W)");
  for (const char* f : {"(target none)", "(target l N)", "(target r N)"}) t = replaced(t, f, "(target X)");
  return t;
}

}  // namespace

// ------------------------------------------------------------ messages against transcripts

TEST(ServerModelMessages, ParameterMessagesAreTheRecordedOnes) {
  // The init reply, server_param, player_param and the 18 player_type messages. The
  // player types are drawn from the server's random_seed, so only field-player.txt's
  // session gives the model's default types; the goalie session had other ones.
  for (const char* file : {"field-player.txt", "goalie.txt", "reconnect-and-errors.txt"}) {
    auto lines = transcript(file);
    ASSERT_FALSE(lines.empty()) << file;
    std::size_t init = 0;
    while (init < lines.size() && lines[init].text != "(init Alpha (version 9.2))" &&
           lines[init].text != "(init Alpha (version 9.2) (goalie))")
      ++init;
    ASSERT_LT(init + 21, lines.size()) << file;
    Model m;
    Inbox in;
    in.attach(m);
    std::string error;
    int id = m.connect(lines[init].text, &error);
    ASSERT_GE(id, 0) << error;
    std::vector<std::string> got = in.take(id);
    ASSERT_EQ(got.size(), 21u);
    for (std::size_t i = 0; i < 21; ++i) {
      const std::string& want = lines[init + 1 + i].text;
      if (i < 2 || std::string(file) == "field-player.txt") EXPECT_EQ(got[i], want) << file << " " << i;
      else EXPECT_EQ(shape(got[i]), shape(want)) << file << " " << i;
    }
  }
}

TEST(ServerModelMessages, ParameterValuesReachTheModel) {
  Model m;
  const ServerParams& s = m.sp();
  EXPECT_DOUBLE_EQ(s.ball_decay, 0.94);
  EXPECT_DOUBLE_EQ(s.kick_power_rate, 0.027);
  EXPECT_DOUBLE_EQ(s.half_time, 20);
  EXPECT_DOUBLE_EQ(s.visible_distance, 3);
  EXPECT_DOUBLE_EQ(s.stamina_capacity, 130600);
  ASSERT_EQ(m.params().types.size(), 18u);
  EXPECT_DOUBLE_EQ(m.params().types[1].player_decay, 0.385333);
  EXPECT_DOUBLE_EQ(m.params().types[17].effort_min, 0.516918);
  // Every group of the recorded server_param, none added.
  std::string rec = transcript("field-player.txt")[2].text;
  EXPECT_EQ(m.params().server.entries().size(), static_cast<std::size_t>(std::count(rec.begin(), rec.end(), '(') - 1));

  Config c;
  c.params = {{"half_time", "5"}, {"side_dash_rate", "0.5"}, {"no_such_param", "1"}};
  Model changed(c);
  EXPECT_DOUBLE_EQ(changed.sp().half_time, 5);
  EXPECT_DOUBLE_EQ(changed.sp().side_dash_rate, 0.5);
  EXPECT_NE(changed.server_param_text().find("(half_time 5)"), std::string::npos);
  EXPECT_EQ(changed.server_param_text().find("side_dash_rate"), std::string::npos);
}

TEST(ServerModelMessages, InitRepliesAndErrors) {
  Model m;
  Inbox in;
  in.attach(m);
  std::string error;
  EXPECT_EQ(m.connect("(init Bad-Name!x (version 9.2))", &error), -1);
  EXPECT_EQ(error, "(error illegal_teamname_or_too_long_teamname)");
  int a1 = m.connect("(init Alpha (version 9.2) (goalie))", &error);
  int a2 = m.connect("(init Alpha (version 9.2))", &error);
  int b1 = m.connect("(init Beta (version 9.2))", &error);
  ASSERT_GE(a1, 0);
  ASSERT_GE(a2, 0);
  ASSERT_GE(b1, 0);
  EXPECT_EQ(in.take(a1).front(), "(init l 1 before_kick_off)");
  EXPECT_EQ(in.take(a2).front(), "(init l 2 before_kick_off)");
  EXPECT_EQ(in.take(b1).front(), "(init r 1 before_kick_off)");
  EXPECT_TRUE(m.player(a1).goalie);
  EXPECT_EQ(m.connect("(init Gamma (version 9.2))", &error), -1);
  EXPECT_EQ(error, "(error no_more_team_or_player_or_goalie)");
  EXPECT_EQ(m.connect("(init Alpha (version 9.2) (goalie))", &error), -1);
  EXPECT_EQ(m.connect("garbage", &error), -1);
  EXPECT_EQ(error, "(error illegal_command_form)");

  // After a bye the player is gone until it reconnects with its counters kept.
  m.receive(a2, "(dash 50)");
  m.receive(a2, "(bye)");
  m.step();
  EXPECT_TRUE(in.take(a2).empty());
  EXPECT_EQ(m.connect("(reconnect Alpha 2)", &error), a2);
  std::vector<std::string> back = in.take(a2);
  ASSERT_EQ(back.size(), 21u);
  EXPECT_EQ(back[0], "(reconnect l before_kick_off)");
  m.step();
  std::vector<std::string> sb = Inbox::starting(in.take(a2), "(sense_body");
  ASSERT_EQ(sb.size(), 1u);
  EXPECT_NE(sb[0].find("(dash 1)"), std::string::npos);
  EXPECT_EQ(m.connect("(reconnect Alpha 2)", &error), -1);  // already connected
}

TEST(ServerModelMessages, MalformedCommandsAreAnsweredAndCounted) {
  Model m;
  Inbox in;
  in.attach(m);
  int id = m.add_player("Alpha");
  in.take(id);
  for (const char* bad : {"(dash)", "(foo)", "(turn abc)", "(dash 50 20 30)", "(kick)", "(init Alpha (version 9.2))",
                          "dash 50", "(turn 30", "(change_view huge)"}) {
    m.receive(id, bad);
    EXPECT_EQ(in.take(id), std::vector<std::string>{"(error illegal_command_form)"}) << bad;
  }
  EXPECT_EQ(m.malformed(), 9);
  m.receive(id, "(dash 50)");
  m.receive(id, "(score)");
  EXPECT_EQ(in.take(id), std::vector<std::string>{"(score 0 0 0)"});
  m.step();
  in.take(id);
  m.receive(id, "(move 10 10)");
  EXPECT_EQ(in.take(id), std::vector<std::string>{"(warning moving_to_opponent_field)"});
  m.step();
  EXPECT_LT(m.player(id).pos.x, 0.0);  // put back into the own half

  // Arbitrary bytes never crash the parser.
  std::mt19937 rng(7);
  const std::string alphabet = "()\" abcdefghijklmnopqrstuvwxyz0123456789.-_\n\t";
  for (int i = 0; i < 2000; ++i) {
    std::string s;
    int n = static_cast<int>(rng() % 40);
    for (int k = 0; k < n; ++k) s += alphabet[rng() % alphabet.size()];
    m.receive(id, s);
    m.connect(s);
  }
  m.run_steps(3);
  SUCCEED();
}

TEST(ServerModelMessages, SenseBodyAsRecorded) {
  auto lines = transcript("field-player.txt");
  auto recorded = received(lines, "(sense_body");
  ASSERT_FALSE(recorded.empty());
  Model m;
  Inbox in;
  in.attach(m);
  int id = m.add_player("Alpha");
  in.take(id);
  m.step();
  auto sb = Inbox::starting(in.take(id), "(sense_body");
  ASSERT_EQ(sb.size(), 1u);
  EXPECT_EQ(sb[0], recorded[0]);

  // The same commands as the recording's first cycles give the same counters and shape.
  m.receive(id, "(move -10 5)");
  m.step();
  m.receive(id, "(turn 30)(turn_neck 30)(change_view wide high)");
  m.step();
  sb = Inbox::starting(in.take(id), "(sense_body");
  ASSERT_EQ(sb.size(), 2u);
  EXPECT_EQ(sb[0], recorded[1]);
  // Noise-free turns give -59 where the recording shows its noisy -62; the neck's 30
  // reads 29 in both, as the server's radians give it.
  EXPECT_EQ(sb[1], replaced(recorded[2], "speed 0 -62", "speed 0 -59"));

  for (const std::string& r : recorded) EXPECT_EQ(shape(r), shape(recorded[0]));
}

TEST(ServerModelMessages, SeeAsRecorded) {
  // The recording's first see after (move -10 5): the ball at the centre, the player at
  // (-10, 5) facing 0 with a normal, high-quality view. Nothing in it is random.
  auto lines = transcript("field-player.txt");
  auto sees = received(lines, "(see");
  Model m;
  int id = m.add_player("Alpha");
  m.place_player(id, {-10, 5}, 0);
  EXPECT_EQ(m.see_text(m.player(id)), sees[0]);

  // From the off-pitch start of player 1 (reconnect transcript): flags 20-40 m away carry
  // change fields by chance; everything else must match.
  auto rec = received(transcript("reconnect-and-errors.txt"), "(see");
  ASSERT_FALSE(rec.empty());
  Model start;
  int p1 = start.add_player("Alpha");
  std::string mine = start.see_text(start.player(p1));
  for (const char* flag : {"f t r 20", "f t r 30"}) {
    mine = without_changes(mine, flag);
    rec[0] = without_changes(rec[0], flag);
  }
  EXPECT_EQ(mine, rec[0]);
}

TEST(ServerModelMessages, SeeFormsOfPlayersBallAndFarObjects) {
  Model m;
  int a1 = m.add_player("Alpha", true);
  int a2 = m.add_player("Alpha");
  int b1 = m.add_player("Beta");
  m.place_player(a1, {0, 0}, 0);
  m.place_player(a2, {10, 0}, 90);  // ahead, facing down
  m.place_player(b1, {-2, 0}, 0);   // behind, within visible_distance
  m.place_ball({1, 0.5});
  m.player(a2).neck = std::acos(-1.0) / 4;  // 45 degrees
  std::string s = m.see_text(m.player(a1));
  EXPECT_NE(s.find("((p \"Alpha\" 2) 10 0 0 0 90 135)"), std::string::npos) << s;
  EXPECT_NE(s.find("((P) 2 180)"), std::string::npos) << s;
  EXPECT_NE(s.find("((b) 1.1 27 0 0)"), std::string::npos) << s;
  m.place_ball({1, 1});  // 45 degrees: just outside the normal cone, within visible_distance
  EXPECT_NE(m.see_text(m.player(a1)).find("((B) 1.3 45)"), std::string::npos);
  std::string from2 = m.see_text(m.player(a2));
  EXPECT_EQ(from2.find("\"Alpha\" 1"), std::string::npos);  // behind a2's view
  m.player(a2).neck = 0;
  m.place_player(a2, {-20, 0}, 0);
  m.place_player(a1, {-30, 0}, 0);
  EXPECT_EQ(m.see_text(m.player(a2)).find("((P) "), std::string::npos);  // 10 m behind: unseen
  m.place_player(a1, {-22, 0}, 0);
  EXPECT_NE(m.see_text(m.player(a2)).find("((P) 2 180)"), std::string::npos);

  // Names by distance: always full up to 20 m, never a number from 40 m, never a team
  // from 60 m; in between by chance.
  m.place_player(a1, {-50, 0}, 0);
  m.place_player(a2, {-50, 30}, 0);  // out of a1's view
  struct Case { double x; const char* full; const char* team_only; const char* bare; };
  const Case cases[] = {{-35, "((p \"Beta\" 1) 14.9 0 0 0 180 180)", nullptr, nullptr},
                        {-5, nullptr, "((p \"Beta\") 44.7 0)", "((p) 44.7 0)"},
                        {15, nullptr, nullptr, "((p) 66.7 0)"}};
  for (const Case& c : cases) {
    m.place_player(b1, {c.x, 0}, 180);
    for (int i = 0; i < 40; ++i) {
      std::string t = m.see_text(m.player(a1));
      bool full = c.full && t.find(c.full) != std::string::npos;
      bool team = c.team_only && t.find(c.team_only) != std::string::npos;
      bool bare = c.bare && t.find(c.bare) != std::string::npos;
      EXPECT_EQ(int(full) + int(team) + int(bare), 1) << t;
    }
  }
  // Goalie form and low quality.
  m.place_player(a2, {-40, 0}, 0);
  m.player(a2).high_quality = false;
  m.place_player(a1, {-30, 0}, 180);
  std::string low = m.see_text(m.player(a2));
  EXPECT_NE(low.find("((p \"Alpha\" 1 goalie) 0)"), std::string::npos) << low;
  EXPECT_NE(low.find("((g r) 0)"), std::string::npos) << low;
}

TEST(ServerModelMessages, SeeRatesByViewMode) {
  struct Case { const char* command; int sees; };
  const Case cases[] = {
      {"(change_view narrow high)", 24}, {"(change_view normal high)", 12}, {"(change_view wide high)", 6},
      {"(change_view narrow low)", 48},  {"(change_view normal low)", 24},  {"(change_view wide low)", 12},
      {"(change_view wide)", 6},
  };
  for (const Case& c : cases) {
    Model m;
    Inbox in;
    in.attach(m);
    int id = m.add_player("Alpha");
    m.receive(id, c.command);
    m.run_steps(18);
    EXPECT_EQ(Inbox::starting(in.take(id), "(see ").size(), static_cast<std::size_t>(c.sees)) << c.command;
  }
  // The recording agrees: in narrow low view, 4 sees in 100 ms.
  auto lines = transcript("field-player.txt");
  int narrow_low_sees = 0;
  for (const Line& l : lines)
    if (l.received && l.text.compare(0, 5, "(see ") == 0 && l.seconds > 29.0 && l.seconds < 29.6) ++narrow_low_sees;
  EXPECT_GE(narrow_low_sees, 10);
}

TEST(ServerModelMessages, LinesSeenFromTheTranscriptPose) {
  // (l b) 32.8 -62 from (-10, 5) with the head at 62 degrees; (l r) 62.8 90 facing 0.
  Model m;
  int id = m.add_player("Alpha");
  m.place_player(id, {-10, 5}, 62);
  std::string s = m.see_text(m.player(id));
  EXPECT_NE(s.find("((l b) 32.8 -62)"), std::string::npos) << s;
  m.place_player(id, {-60, 0}, 180);  // outside, looking out: the left line is behind
  m.place_player(id, {0, 0}, 0);
  s = m.see_text(m.player(id));
  EXPECT_NE(s.find("((l r) 52.5 90))"), std::string::npos) << s;
}

TEST(ServerModelMessages, HearFromTeammatesOpponentsAndSelf) {
  Model m;
  Inbox in;
  in.attach(m);
  int a1 = m.add_player("Alpha");
  int a2 = m.add_player("Alpha");
  int a3 = m.add_player("Alpha");
  int b1 = m.add_player("Beta");
  m.set_play_mode({Mode::PlayOn, 0});
  m.place_ball({30, 30});
  m.place_player(a1, {0, 0}, 0);
  m.player(a1).neck = std::acos(-1.0) / 2;  // the hear direction is relative to the body
  m.place_player(a2, {10, 10}, 0);
  m.place_player(a3, {0, -10}, 0);
  m.place_player(b1, {-10, -10}, 0);
  m.step();
  for (int id : {a1, a2, a3, b1}) in.take(id);
  m.receive(a2, "(say \"q t\")");
  m.receive(a3, "(say a3c1)(done)");
  m.receive(b1, "(say \"b1\")");
  m.receive(a1, "(say \"abcdefghijk\")");  // 11 characters: dropped
  m.step();
  const std::string t = std::to_string(m.time());
  std::vector<std::string> h = Inbox::starting(in.take(a1), "(hear");
  // One teammate and one opponent per cycle; directions truncated, so 45 may read 44.
  ASSERT_EQ(h.size(), 2u);
  int dir = 0;
  std::string rest;
  ASSERT_TRUE(hear_parts(h[0], t, &dir, &rest)) << h[0];
  ASSERT_TRUE(rest == "our 2 \"q t\")" || rest == "our 3 a3c1)(done))") << h[0];
  EXPECT_LE(std::abs(dir - (rest[4] == '2' ? 45 : -90)), 1) << h[0];
  ASSERT_TRUE(hear_parts(h[1], t, &dir, &rest)) << h[1];
  EXPECT_EQ(rest, "opp \"b1\")");
  EXPECT_LE(std::abs(dir + 135), 1) << h[1];
  EXPECT_EQ(m.player(a1).say_count, 0);
  EXPECT_EQ(Inbox::starting(in.take(a2), "(hear " + t + " self"),
            std::vector<std::string>{"(hear " + t + " self \"q t\")"});

  // Attention picks the teammate; a speaker beyond 50 m is not heard.
  m.receive(a1, "(attentionto our 3)");
  m.place_player(b1, {-51, 0}, 0);
  for (int i = 0; i < 5; ++i) {
    m.receive(a2, "(say \"x\")");
    m.receive(a3, "(say \"y\")");
    m.receive(b1, "(say \"z\")");
    m.step();
    h = Inbox::starting(in.take(a1), "(hear");
    ASSERT_EQ(h.size(), 1u);
    ASSERT_TRUE(hear_parts(h[0], std::to_string(m.time()), &dir, &rest)) << h[0];
    EXPECT_EQ(rest, "our 3 \"y\")");
    EXPECT_LE(std::abs(dir + 90), 1) << h[0];
  }
  std::string sb = Inbox::starting(in.take(a3), "(sense_body").back();
  EXPECT_NE(sb.find("(say 6)"), std::string::npos);
  m.step();
  EXPECT_NE(Inbox::starting(in.take(a1), "(sense_body").back().find("(focus (target l 3) (count 1))"),
            std::string::npos);
}

// ------------------------------------------------------------ physics closed forms

namespace {

Config with_long_halves(Config c) {
  c.params.push_back({"half_time", "1000"});
  return c;
}

// A model in play_on with one player of Alpha at the origin facing 0, and the ball far away.
struct Pitch {
  Model m;
  int id;
  explicit Pitch(Config c = Config()) : m(with_long_halves(c)) {
    id = m.add_player("Alpha");
    m.place_player(id, {0, 0}, 0);
    m.place_ball({30, 30});
    m.set_play_mode({Mode::PlayOn, 0});
  }
  Player& p() { return m.player(id); }
};

}  // namespace

TEST(ServerModelPhysics, RollingBallStopsAfterTheGeometricSeries) {
  Pitch f;
  const double v = 2.0, decay = f.m.sp().ball_decay;
  f.m.place_ball({-40, 20}, {v, 0});
  for (int i = 0; i < 400; ++i) f.m.step();
  EXPECT_NEAR(f.m.ball().pos.x, -40 + v / (1 - decay), 1e-6);
  EXPECT_NEAR(f.m.ball().vel.x, 0, 1e-9);
  // After n steps: v (1 - decay^n) / (1 - decay).
  Pitch g;
  g.m.place_ball({-40, 20}, {v, 0});
  g.m.run_steps(10);
  EXPECT_NEAR(g.m.ball().pos.x, -40 + v * (1 - std::pow(decay, 10)) / (1 - decay), 1e-9);
}

TEST(ServerModelPhysics, FullDashReachesItsTerminalSpeed) {
  for (int type : {0, 1, 4}) {
    Pitch f;
    f.m.set_player_type(f.id, type);
    const PlayerType& t = f.m.params().types[static_cast<std::size_t>(type)];
    double step_speed = 100 * t.dash_power_rate * t.effort_max;
    double terminal = std::min(step_speed / (1 - t.player_decay), t.player_speed_max);
    for (int i = 0; i < 60; ++i) {
      f.m.receive(f.id, "(dash 100)");
      f.m.step();
    }
    // After the move: v (decayed) = terminal speed times the decay.
    EXPECT_NEAR(f.p().vel.x, terminal * t.player_decay, 1e-6) << type;
    EXPECT_NEAR(f.p().vel.y, 0, 1e-12);
  }
  // The recording: dash 100 from rest moves 0.6 and leaves 0.24; a second gives 0.336.
  Pitch g;
  g.m.receive(g.id, "(dash 100)");
  g.m.step();
  EXPECT_NEAR(g.p().pos.x, 0.6, 1e-12);
  EXPECT_NEAR(g.p().vel.x, 0.24, 1e-12);
  g.m.receive(g.id, "(dash 100)");
  g.m.step();
  EXPECT_NEAR(g.p().vel.x, 0.336, 1e-12);
}

TEST(ServerModelPhysics, DashDirectionsPowerAndStamina) {
  struct Case { const char* command; double accel; double along_deg; double stamina_used; };
  const Case cases[] = {
      {"(dash 100)", 0.6, 0, 100},      {"(dash 50)", 0.3, 0, 50},       {"(dash 100 90)", 0.24, 90, 100},
      {"(dash 100 -90)", 0.24, -90, 100}, {"(dash 100 180)", 0.42, 180, 100}, {"(dash 100 45)", 0.42, 45, 100},
      {"(dash 150)", 0.6, 0, 100},      {"(dash -100)", 0, 0, 0},         {"(dash 100 44.6)", 0.42, 45, 100},
  };
  for (const Case& c : cases) {
    Pitch f;
    f.m.receive(f.id, c.command);
    f.m.step();
    double a = c.along_deg * std::acos(-1.0) / 180;
    EXPECT_NEAR(f.p().pos.x, c.accel * std::cos(a), 1e-9) << c.command;
    EXPECT_NEAR(f.p().pos.y, c.accel * std::sin(a), 1e-9) << c.command;
    EXPECT_NEAR(f.p().stamina, 8000 - c.stamina_used + (c.stamina_used > 0 ? 45 : 0), 1e-9) << c.command;
    EXPECT_EQ(f.p().dash_count, 1) << c.command;
  }
  // Exhausted: 49.86 stamina and a full dash use 99.86, then recovery brings 0.912 * 45.
  Pitch e;
  e.p().stamina = 49.86;
  e.p().recovery = 0.914;  // 0.912 after this step's decrement
  e.m.receive(e.id, "(dash 100)");
  e.m.step();
  EXPECT_NEAR(e.p().stamina, 0.912 * 45, 1e-9);
  EXPECT_NEAR(e.p().pos.x, 99.86 * 0.006, 1e-9);
  // Below the thresholds effort and recovery fall.
  Pitch t;
  t.p().stamina = 2000;
  t.p().effort = 0.975;
  t.p().recovery = 0.99;
  t.m.step();
  EXPECT_NEAR(t.p().effort, 0.97, 1e-12);
  EXPECT_NEAR(t.p().recovery, 0.988, 1e-12);
  EXPECT_NEAR(t.p().capacity, 130600 - 0.988 * 45, 1e-9);
}

TEST(ServerModelPhysics, TurnByInertiaAndNeckLimits) {
  struct Case { double speed; const char* command; double turned; };
  const Case cases[] = {{0, "(turn 60)", 60}, {0.2, "(turn 60)", 30}, {0, "(turn 200)", 180}, {0, "(turn -200)", -180}};
  for (const Case& c : cases) {
    Pitch f;
    f.m.place_player(f.id, {0, 0}, 0, {c.speed, 0});
    f.m.receive(f.id, c.command);
    EXPECT_NEAR(std::fabs(f.p().body_deg()), std::fabs(c.turned), 1e-9) << c.command;
  }
  Pitch n;
  n.m.receive(n.id, "(turn_neck -75)");
  n.m.step();
  n.m.receive(n.id, "(turn_neck 120)");
  EXPECT_NEAR(n.p().neck_deg(), 45, 1e-9);
  n.m.receive(n.id, "(turn_neck 30)");  // only one per cycle
  EXPECT_NEAR(n.p().neck_deg(), 45, 1e-9);
  n.m.step();
  n.m.receive(n.id, "(turn_neck 180)");
  EXPECT_NEAR(n.p().neck_deg(), 90, 1e-9);
  n.m.receive(n.id, "(turn 30)(dash 100)");  // the first body command counts
  n.m.step();
  EXPECT_EQ(n.p().turn_count, 1);
  EXPECT_EQ(n.p().dash_count, 0);
}

TEST(ServerModelPhysics, KickPowerByDistanceAndDirection) {
  // The recorded displacements (rand 0): ball at distance d, direction a from the body.
  struct Case { double power; double d; double a; double dir; double displacement; };
  const Case cases[] = {
      {100, 0.5, 0, 0, 2.5891},  {100, 0.6, 0, 0, 2.4927},   {100, 0.9, 0, 0, 2.2034},
      {100, 1.05, 0, 0, 2.0587}, {100, 0.5, 90, 0, 2.2516},  {100, 0.5, 180, 0, 1.9141},
      {100, 0.7, 45, 0, 2.2275}, {50, 0.5, 0, 0, 1.2946},    {100, 0.8, -60, -45, 2.0748},
      {-50, 0.5, 0, 0, -1.2946},
  };
  const double pi = std::acos(-1.0);
  for (const Case& c : cases) {
    Pitch f;
    Vec start{c.d * std::cos(c.a * pi / 180), c.d * std::sin(c.a * pi / 180)};
    f.m.place_ball(start);
    f.m.receive(f.id, "(kick " + fmt(c.power) + " " + fmt(c.dir) + ")");
    f.m.step();
    Vec moved{f.m.ball().pos.x - start.x, f.m.ball().pos.y - start.y};
    double sign = c.power < 0 ? -1 : 1;
    EXPECT_NEAR(sign * std::hypot(moved.x, moved.y), c.displacement, 6e-5) << c.power << " " << c.d << " " << c.a;
    EXPECT_NEAR(std::atan2(sign * moved.y, sign * moved.x) * 180 / pi, c.dir, 1e-6);
    EXPECT_EQ(f.p().kick_count, 1);
  }
  // At the body's front with kickable distance 0 the ball gets kick_power_rate x power.
  Pitch g;
  double touching = 0.3 + 0.085;
  g.m.place_ball({touching, 0});
  g.m.receive(g.id, "(kick 40 0)");
  g.m.step();
  EXPECT_NEAR(g.m.ball().pos.x - touching, 40 * 0.027, 1e-12);
  // Out of reach: nothing, and not counted.
  Pitch h;
  h.m.place_ball({1.2, 0});
  h.m.receive(h.id, "(kick 100 0)");
  h.m.step();
  EXPECT_DOUBLE_EQ(h.m.ball().pos.x, 1.2);
  EXPECT_EQ(h.p().kick_count, 0);
  // Clamped to ball_accel_max and ball_speed_max.
  Pitch k;
  k.m.place_ball({0.4, 0}, {2.9, 0});
  k.m.receive(k.id, "(kick 100 0)");
  k.m.step();
  EXPECT_NEAR(k.m.ball().vel.x, 3.0 * 0.94, 1e-12);
}

TEST(ServerModelPhysics, CollisionsOfBallAndPlayers) {
  Pitch f;
  f.m.place_ball({0.2, 0});
  f.m.step();
  EXPECT_NEAR(f.m.ball().pos.x, 0.2925, 1e-6);
  EXPECT_NEAR(f.p().pos.x, -0.0925, 1e-6);

  Pitch g;
  int other = g.m.add_player("Beta");
  g.m.place_player(other, {1.0, 0}, 180);
  g.m.receive(g.id, "(dash 50)");
  g.m.receive(other, "(dash 50)");
  g.m.step();  // 0.3 and 0.7: 0.4 apart, pushed to 0.6 about the midpoint
  EXPECT_NEAR(g.p().pos.x, 0.2, 1e-6);
  EXPECT_NEAR(g.m.player(other).pos.x, 0.8, 1e-6);
  EXPECT_NEAR(g.p().vel.x, -0.1 * 0.12, 1e-9);
  EXPECT_NEAR(g.m.player(other).vel.x, 0.1 * 0.12, 1e-9);

  // A fast ball passes through: only end positions count.
  Pitch h;
  h.m.place_ball({0.5, 0}, {-1.41, 0});
  h.m.step();
  EXPECT_NEAR(h.m.ball().pos.x, -0.91, 1e-9);
}

TEST(ServerModelPhysics, CatchAndTackle) {
  Model m;
  int g = m.add_player("Alpha", true);
  m.place_player(g, {-45, 0}, 0);
  m.set_play_mode({Mode::PlayOn, 0});
  m.place_ball({-43.5, 0});
  m.receive(g, "(catch 0)");  // 1.5 m ahead: outside the area
  m.step();
  EXPECT_EQ(m.player(g).catch_count, 0);
  m.place_ball({-44, 0});
  for (int i = 0; i < 4; ++i) {
    m.receive(g, "(catch 0)");  // banned for catch_ban_cycle after the miss
    m.step();
  }
  EXPECT_EQ(m.player(g).catch_count, 0);
  m.place_ball({-44, 0});
  m.receive(g, "(catch 0)");
  EXPECT_EQ(m.player(g).catch_count, 1);
  EXPECT_NEAR(m.player(g).pos.x, -44 - 0.385, 1e-9);
  EXPECT_EQ(m.play_mode(), (PlayMode{Mode::FreeKick, 'l'}));
  m.step();
  m.receive(g, "(move -42 8)");
  m.step();
  EXPECT_NEAR(m.ball().pos.x, -42 + 0.385, 1e-9);
  m.receive(g, "(kick 50 0)");
  m.step();
  EXPECT_NEAR(m.ball().pos.x - (-42 + 0.385), 1.35, 1e-9);
  EXPECT_EQ(m.play_mode().mode, Mode::PlayOn);

  Pitch t;
  t.m.place_ball({0.5, 0});
  t.m.receive(t.id, "(tackle 100)");
  t.m.step();
  EXPECT_NEAR(t.m.ball().pos.x - 0.5, 2.7, 1e-9);
  EXPECT_NEAR(t.m.ball().vel.x, 2.538, 1e-9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(t.p().tackle_expires, 9 - i);
    t.m.receive(t.id, "(turn 90)");  // frozen
    t.m.step();
  }
  EXPECT_NEAR(t.p().body_deg(), 0, 1e-12);
  EXPECT_EQ(t.p().tackle_count, 1);
  Pitch back;
  back.m.place_ball({-0.5, 0});
  back.m.receive(back.id, "(tackle 100)");
  back.m.step();
  EXPECT_DOUBLE_EQ(back.m.ball().pos.x, -0.5);
}

TEST(ServerModelPhysics, NoiseIsSeededAndBounded) {
  auto run = [](std::uint64_t seed) {
    Config c;
    c.noise = true;
    c.seed = seed;
    Pitch f(c);
    f.m.place_ball({0.5, 0});
    f.m.receive(f.id, "(kick 100 0)");
    for (int i = 0; i < 20; ++i) {
      f.m.receive(f.id, "(dash 100)");
      f.m.step();
    }
    return std::make_pair(f.m.ball().pos, f.p().pos);
  };
  auto a = run(3), b = run(3), c = run(4);
  EXPECT_EQ(a.first.x, b.first.x);
  EXPECT_EQ(a.second.y, b.second.y);
  EXPECT_NE(a.first.x, c.first.x);
  // The noise stays small against the exact path (0.5 + 2.5891 / 0.06 in the limit).
  EXPECT_NEAR(a.first.x, 0.5 + 2.5891 * (1 - std::pow(0.94, 20)) / 0.06, 4.0);
  EXPECT_NEAR(a.first.y, 0, 4.0);
}

// ------------------------------------------------------------ referee

TEST(ServerModelReferee, KickOffPlayOnAndTheClock) {
  Config c;
  c.kick_off_steps = 5;
  Model m(c);
  Inbox in;
  in.attach(m);
  int a = m.add_player("Alpha");
  int b = m.add_player("Beta");
  in.take(b);
  m.receive(a, "(move -0.5 0)");
  m.receive(b, "(move -5 0)");
  m.run_steps(4);
  EXPECT_EQ(m.time(), 0);
  EXPECT_EQ(m.play_mode().mode, Mode::BeforeKickOff);
  m.run_steps(1);
  EXPECT_EQ(m.play_mode(), (PlayMode{Mode::KickOff, 'l'}));
  EXPECT_EQ(m.time(), 0);
  std::vector<std::string> got = in.take(a);
  in.take(b);
  auto hears = Inbox::starting(got, "(hear");
  EXPECT_EQ(hears, std::vector<std::string>{"(hear 0 referee kick_off_l)"});
  m.step();
  EXPECT_EQ(m.time(), 1);
  m.receive(a, "(kick 50 0)");
  EXPECT_EQ(Inbox::starting(in.take(b), "(hear"), std::vector<std::string>{"(hear 1 referee play_on)"});
  EXPECT_EQ(m.play_mode().mode, Mode::PlayOn);
}

TEST(ServerModelReferee, OutOfPitchGoalHalfTimeAndTimeOver) {
  Config c;
  c.kick_off_steps = 0;
  Model m(c);
  Inbox in;
  in.attach(m);
  int a = m.add_player("Alpha");
  int b = m.add_player("Beta");
  m.kick_off();
  in.take(a);
  m.place_player(a, {0, 32.5}, 90);
  m.place_ball({0, 33.5});
  m.receive(a, "(kick 100 0)");
  m.step();
  EXPECT_EQ(m.play_mode(), (PlayMode{Mode::KickIn, 'r'}));
  EXPECT_DOUBLE_EQ(m.ball().pos.y, 34);
  EXPECT_NEAR(m.ball().pos.x, 0, 1e-9);
  // The opponent was kept 9.15 m away; the taker kicks and play goes on.
  m.place_player(b, {0, 33}, -90);
  m.step();
  m.receive(b, "(kick 20 0)");
  EXPECT_EQ(m.play_mode().mode, Mode::PlayOn);

  // Over the goal line off an attacker: goal kick; off a defender: corner kick.
  m.place_player(a, {50, -20}, 0);
  m.place_ball({51, -20});
  m.receive(a, "(kick 100 0)");
  m.step();
  EXPECT_EQ(m.play_mode(), (PlayMode{Mode::GoalKick, 'r'}));
  EXPECT_DOUBLE_EQ(m.ball().pos.x, 47);
  EXPECT_DOUBLE_EQ(m.ball().pos.y, -9.16);
  m.set_play_mode({Mode::PlayOn, 0});
  m.place_player(b, {50, 20}, 0);
  m.place_ball({51, 20});
  m.receive(b, "(kick 100 0)");
  m.step();
  EXPECT_EQ(m.play_mode(), (PlayMode{Mode::CornerKick, 'l'}));
  EXPECT_DOUBLE_EQ(m.ball().pos.x, 51.5);
  EXPECT_DOUBLE_EQ(m.ball().pos.y, 33);

  // A goal stops the clock for 51 steps, then the side that conceded kicks off.
  m.set_play_mode({Mode::PlayOn, 0});
  m.place_player(a, {50, 0}, 0);
  m.place_ball({51, 0});
  m.receive(a, "(kick 100 0)");
  in.take(a);
  m.step();
  int goal_time = m.time();
  EXPECT_EQ(Inbox::starting(in.take(a), "(hear"), std::vector<std::string>{"(hear " + std::to_string(goal_time) + " referee goal_l_1)"});
  EXPECT_EQ(m.score_l(), 1);
  m.receive(a, "(move -10 0)");  // moves are allowed after a goal
  EXPECT_DOUBLE_EQ(m.player(a).pos.x, -10);
  // The ball stays in the goal through the pause (rolling on behind the line, as the
  // server moves objects then); the kick-off brings it to the centre.
  int steps = 1;
  while (m.play_mode().mode == Mode::Goal) {
    EXPECT_GT(m.ball().pos.x, 52.5);
    m.step();
    ++steps;
  }
  EXPECT_EQ(steps, 52);
  EXPECT_EQ(m.play_mode(), (PlayMode{Mode::KickOff, 'r'}));
  EXPECT_EQ(m.time(), goal_time + 1);
  EXPECT_DOUBLE_EQ(m.ball().pos.x, 0);

  // Half time at 200, then before_kick_off for kick_off_wait steps, then kick_off_r.
  while (m.time() < 200) m.step();
  EXPECT_EQ(m.play_mode().mode, Mode::BeforeKickOff);
  auto hears = Inbox::starting(in.take(b), "(hear 200");
  ASSERT_GE(hears.size(), 2u);
  EXPECT_EQ(hears[hears.size() - 2], "(hear 200 referee half_time)");
  EXPECT_EQ(hears.back(), "(hear 200 referee before_kick_off)");
  int waited = 0;
  while (m.play_mode().mode == Mode::BeforeKickOff) {
    m.step();
    ++waited;
  }
  EXPECT_EQ(waited, 19);
  EXPECT_EQ(m.play_mode(), (PlayMode{Mode::KickOff, 'r'}));
  EXPECT_EQ(m.time(), 200);
  while (!m.time_over()) m.step();
  EXPECT_EQ(m.time(), 400);
  hears = Inbox::starting(in.take(b), "(hear 400");
  EXPECT_EQ(hears, (std::vector<std::string>{"(hear 400 referee time_up)", "(hear 400 referee time_over)"}));
  m.run_steps(3);
  EXPECT_EQ(m.time(), 400);
}

// A restart nobody takes becomes a drop ball after drop_ball_time steps: the kick-off
// as well as the other set pieces; the ball stays where it was and play goes on.
TEST(ServerModelReferee, RestartNotTakenBecomesADropBall) {
  Config c;
  c.kick_off_steps = 0;
  c.params = {{"half_time", "100"}};  // 1000 cycles: the five restarts fit in one half
  Model m(c);
  Inbox in;
  in.attach(m);
  const int a = m.add_player("Alpha");
  const int drop = static_cast<int>(m.sp().drop_ball_time);
  ASSERT_EQ(drop, 100);
  const struct {
    PlayMode mode;
    Vec ball;
  } restarts[] = {{{Mode::KickOff, 'l'}, {0, 0}},       {{Mode::KickIn, 'r'}, {10, 34}},
                  {{Mode::CornerKick, 'l'}, {51.5, 33}}, {{Mode::GoalKick, 'r'}, {47, 9.16}},
                  {{Mode::FreeKick, 'l'}, {10, 5}}};
  for (const auto& restart : restarts) {
    const PlayMode& r = restart.mode;
    SCOPED_TRACE(mode_word(r));
    m.set_play_mode(r);
    m.place_ball(restart.ball);
    in.take(a);
    for (int k = 1; k < drop; ++k) m.step();
    EXPECT_EQ(m.play_mode(), r);
    const int at = m.time();
    m.step();
    EXPECT_EQ(m.play_mode().mode, Mode::PlayOn);
    EXPECT_DOUBLE_EQ(m.ball().pos.x, restart.ball.x);
    const std::vector<std::string> hears = Inbox::starting(in.take(a), "(hear");
    ASSERT_FALSE(hears.empty());
    EXPECT_EQ(hears.front(), "(hear " + std::to_string(at + 1) + " referee drop_ball)");
  }
}

TEST(ServerModelReferee, BeforeKickOffOnlyTurnsAndMovesAct) {
  Model m;
  int a = m.add_player("Alpha");
  m.receive(a, "(move -10 5)");
  m.step();
  m.receive(a, "(dash 100)");
  m.step();
  EXPECT_DOUBLE_EQ(m.player(a).pos.x, -10);
  EXPECT_DOUBLE_EQ(m.player(a).stamina, 7945);
  EXPECT_EQ(m.player(a).dash_count, 1);
  m.receive(a, "(turn 30)");
  EXPECT_NEAR(m.player(a).body_deg(), 30, 1e-9);
  m.place_ball({-9.8, 5});
  m.receive(a, "(kick 100 0)");  // no kicks before kick-off
  m.step();
  EXPECT_EQ(m.player(a).kick_count, 0);
}

// ------------------------------------------------------------ a scripted scene

TEST(ServerModelScenario, ScriptedRunMatchesClosedForms) {
  // Alpha 1 dashes from its own half towards the ball, kicks it along x, and the ball
  // rolls to rest inside the pitch. Every cycle of the ground truth is checked.
  Config c;
  c.kick_off_steps = 0;
  c.params = {{"half_time", "100"}};  // 1000 cycles a half
  Model m(c);
  int a = m.add_player("Alpha");
  int b = m.add_player("Beta");
  m.receive(a, "(move -30 0)");
  m.receive(b, "(move -30 20)");  // (30, -20) on the pitch
  m.step();
  m.kick_off();
  m.set_play_mode({Mode::PlayOn, 0});
  m.place_ball({-10, 0});
  const PlayerType& t = m.params().types[0];
  const double accel = 100 * t.dash_power_rate;  // effort 1
  double x = -30, v = 0;
  int cycle = 0;
  // Dash until the ball is in reach.
  while (m.ball().pos.x - m.player(a).pos.x > 1.0) {
    m.receive(a, "(dash 100)");
    m.step();
    ++cycle;
    v = std::min(v + accel, t.player_speed_max);
    x += v;
    v *= t.player_decay;
    const CycleRecord& r = m.record().back();
    ASSERT_NEAR(r.players[static_cast<std::size_t>(a)].pos.x, x, 1e-9) << cycle;
    ASSERT_NEAR(r.players[static_cast<std::size_t>(a)].vel.x, v, 1e-9) << cycle;
    ASSERT_LT(cycle, 100);
  }
  EXPECT_EQ(m.record().back().players[static_cast<std::size_t>(a)].stamina, 8000 - 55.0 * cycle);
  // Kick along x: the ball's first move is the effective power of the kick.
  double centre = m.ball().pos.x - m.player(a).pos.x;
  double dist = centre - t.player_size - m.sp().ball_size;
  double first = 100 * m.sp().kick_power_rate * (1 - 0.25 * dist / t.kickable_margin);
  double bx = m.ball().pos.x;
  m.receive(a, "(kick 100 0)");
  m.step();
  double bv = first;
  bx += bv;
  bv *= m.sp().ball_decay;
  EXPECT_NEAR(m.ball().pos.x, bx, 1e-9);
  int start_time = m.time();
  // Keep the player standing; the ball rolls: x_n = x_1 + v (1 - d^n)/(1 - d).
  for (int n = 1; n < 300 && m.play_mode().mode == Mode::PlayOn; ++n) {
    m.step();
    bx += bv;
    bv *= m.sp().ball_decay;
    if (m.play_mode().mode != Mode::PlayOn) break;
    ASSERT_NEAR(m.record().back().ball.pos.x, bx, 1e-9) << n;
    ASSERT_EQ(m.record().back().time, start_time + n);
  }
  // The limit of the series keeps the ball on the pitch; the player's stamina recovered
  // meanwhile.
  double rest = m.ball().pos.x;
  EXPECT_NEAR(rest, bx, 1e-9);
  EXPECT_LT(rest, 52.5);
  EXPECT_EQ(m.play_mode().mode, Mode::PlayOn);
  EXPECT_EQ(m.record().back().players[static_cast<std::size_t>(a)].stamina, 8000);
  EXPECT_EQ(m.commands().front().text, "(move -30 0)");
  EXPECT_GT(m.record().size(), 300u);
}
