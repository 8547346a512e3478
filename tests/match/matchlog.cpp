#include "match/matchlog.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <istream>
#include <memory>
#include <sstream>

namespace matchlog {
namespace {

// A parenthesised expression of a log line: an atom or a list.
struct Node {
  std::string atom;
  std::vector<Node> items;
  bool IsList() const { return atom.empty(); }
};

// Parses one expression from text[pos...]; false when the brackets do not match.
bool ParseNode(const std::string& text, size_t& pos, Node* out, int depth) {
  if (depth > 16) return false;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos >= text.size()) return false;
  if (text[pos] == '(') {
    ++pos;
    for (;;) {
      while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
      if (pos >= text.size()) return false;
      if (text[pos] == ')') {
        ++pos;
        return true;
      }
      out->items.emplace_back();
      if (!ParseNode(text, pos, &out->items.back(), depth + 1)) return false;
    }
  }
  if (text[pos] == ')') return false;
  const size_t start = pos;
  while (pos < text.size() && text[pos] != ' ' && text[pos] != '\t' && text[pos] != '(' &&
         text[pos] != ')' && text[pos] != '\n' && text[pos] != '\r')
    ++pos;
  out->atom = text.substr(start, pos - start);
  return !out->atom.empty();
}

bool ToDouble(const Node& n, double* v) {
  if (n.IsList()) return false;
  char* end = nullptr;
  *v = std::strtod(n.atom.c_str(), &end);
  return end != n.atom.c_str() && *end == '\0' && std::isfinite(*v);
}

bool ToLong(const Node& n, long* v, int base = 10) {
  if (n.IsList()) return false;
  char* end = nullptr;
  *v = std::strtol(n.atom.c_str(), &end, base);
  return end != n.atom.c_str() && *end == '\0';
}

// Counter indexes in the "(c ...)" group of a player.
constexpr size_t kKick = 0;
constexpr size_t kTackle = 8;
// The goalkeeper's bit of a player's state.
constexpr unsigned kGoalieState = 0x8;

bool ParsePlayer(const Node& n, PlayerShow* p) {
  // ((l 1) TYPE STATE X Y VX VY BODY NECK [PX PY] (v ..) [(fp ..)] (s ..) [(f ..)] (c ...))
  if (!n.IsList() || n.items.size() < 10) return false;
  const Node& id = n.items[0];
  if (!id.IsList() || id.items.size() != 2 || id.items[0].IsList()) return false;
  const std::string& side = id.items[0].atom;
  if (side != "l" && side != "r") return false;
  long unum = 0;
  if (!ToLong(id.items[1], &unum) || unum < 1 || unum > 11) return false;
  long state = 0;
  if (!ToLong(n.items[2], &state, 0) || state < 0) return false;
  p->side = SideIndex(side[0]);
  p->unum = static_cast<int>(unum);
  p->state = static_cast<unsigned>(state);
  if (!ToDouble(n.items[3], &p->x) || !ToDouble(n.items[4], &p->y)) return false;
  p->counters.clear();
  for (const Node& g : n.items) {
    if (!g.IsList() || g.items.empty() || g.items[0].IsList() || g.items[0].atom != "c") continue;
    for (size_t i = 1; i < g.items.size(); ++i) {
      long c = 0;
      if (!ToLong(g.items[i], &c) || c < 0) return false;
      p->counters.push_back(c);
    }
  }
  return p->counters.size() > kTackle;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The goal a side attacks lies at this x.
double AttackedGoalX(int side) { return side == 0 ? 52.5 : -52.5; }

// A kick that leaves the ball at (x, y) with velocity (vx, vy) is a shot when it comes
// from within 35 m of the goal line, runs at 1.5 m a cycle or more toward it and would
// cross the line between the posts (goal half width 7.01 m).
bool IsShot(int side, double x, double y, double vx, double vy) {
  const double gx = AttackedGoalX(side);
  if (std::fabs(gx - x) >= 35.0) return false;
  if (std::fabs(vx) < 1e-6 || (vx > 0) != (side == 0)) return false;
  if (std::hypot(vx, vy) < 1.5) return false;
  const double y_at_line = y + vy * (gx - x) / vx;
  return std::fabs(y_at_line) < 7.01;
}

// "kick_in_l" -> side of a restart word, -1 when the word is not a restart.
int RestartSide(const std::string& word) {
  static const char* const kinds[] = {"kick_off_",  "kick_in_",   "corner_kick_",
                                      "goal_kick_", "free_kick_", "indirect_free_kick_"};
  for (const char* k : kinds) {
    const std::string kind(k);
    if (word.size() == kind.size() + 1 && StartsWith(word, k) &&
        (word.back() == 'l' || word.back() == 'r'))
      return SideIndex(word.back());
  }
  return -1;
}

// Decisions that end a restart without its being taken.
bool EndsUntaken(const std::string& word) {
  return word == "drop_ball" || word == "half_time" || word == "time_over" || word == "time_up" ||
         word == "time_up_without_a_team" || StartsWith(word, "free_kick_fault_");
}

// Notes a malformed line; the first few are kept word for word.
void Skip(MatchRecord* m, const char* log, int line_no, const std::string& line) {
  if (m->skipped_lines++ < 10)
    m->skipped.push_back(std::string(log) + " line " + std::to_string(line_no) + ": " +
                         line.substr(0, 80));
}

// A kicker this far from the ball or farther cannot have touched it (the widest kickable
// area of the server's player types is under 1.5 m; a goalkeeper holding the ball has it
// at its feet).
constexpr double kKickReach = 2.0;

// Who put a restart in play, from the game log alone: the first step after the award in
// which a kick moved the ball, up to the step of the decision that ended the restart (a
// decision made while the server applies the commands, such as play_on on the kick, shows
// in the next show). Of several kickers in that step, the one nearest the ball. A kick the
// server applied in the award's own step by the side that may not take it does not count:
// a catch's award comes in the step that applies every command of that cycle, so an
// opponent's kick sent into the same cycle is applied after the award, and the ball the
// catch stopped moves in that step without being kicked. -1 when no such kick is seen.
int TakerSide(const Restart& r, const MatchRecord& m) {
  const int last = r.next_time >= 0 ? r.next_time + 1 : m.last_cycle;
  int best = -1;
  int best_time = -1;
  double best_distance = 0;
  for (const Kick& k : m.kicks) {
    if (k.time <= r.time || k.time > last) continue;
    if (best_time >= 0 && k.time > best_time) break;
    if (!k.moved_ball || k.distance < 0 || k.distance >= kKickReach) continue;
    if (k.time == r.time + 1 && k.side != r.side) continue;
    if (best < 0 || k.distance < best_distance) {
      best = k.side;
      best_time = k.time;
      best_distance = k.distance;
    }
  }
  return best;
}

// A parameter of the game log's server parameters, `fallback` when it is missing or
// outside (low, high).
double ServerParameter(const std::string& server_param_line, const std::string& name,
                       double fallback, double low, double high) {
  const std::string key = "(" + name + " ";
  const size_t at = server_param_line.find(key);
  if (at == std::string::npos) return fallback;
  const double v = std::atof(server_param_line.c_str() + at + key.size());
  return v > low && v < high ? v : fallback;
}

struct PlayerTrack {
  int first_cycle = -1;
  bool goalie = false;
  std::vector<std::pair<int, long>> body;  // (time, body commands at the last show of time)
  std::vector<long> prev;                  // counters at the previous show
  std::vector<int> tackles;                // the steps its tackle counter grew in
};

}  // namespace

int SideIndex(char side) { return side == 'r' ? 1 : 0; }

bool ParseShow(const std::string& line, Show* out) {
  if (!StartsWith(line, "(show ")) return false;
  size_t pos = 0;
  Node root;
  if (!ParseNode(line, pos, &root, 0) || root.items.size() < 3) return false;
  long time = 0;
  if (!ToLong(root.items[1], &time) || time < 0) return false;
  const Node& ball = root.items[2];
  // ((b) X Y VX VY)
  if (!ball.IsList() || ball.items.size() < 5 || !ball.items[0].IsList() ||
      ball.items[0].items.size() != 1 || ball.items[0].items[0].atom != "b")
    return false;
  Show s;
  s.time = static_cast<int>(time);
  if (!ToDouble(ball.items[1], &s.ball_x) || !ToDouble(ball.items[2], &s.ball_y) ||
      !ToDouble(ball.items[3], &s.ball_vx) || !ToDouble(ball.items[4], &s.ball_vy))
    return false;
  for (size_t i = 3; i < root.items.size(); ++i) {
    PlayerShow p;
    if (!ParsePlayer(root.items[i], &p)) return false;
    s.players.push_back(std::move(p));
  }
  *out = std::move(s);
  return true;
}

bool ParseReferee(const std::string& line, RefereeCall* out) {
  // "T,S\t(referee WORD)" (the form the server writes) or "T,S\t(referee) WORD".
  const size_t comma = line.find(',');
  const size_t tab = line.find('\t');
  if (comma == std::string::npos || tab == std::string::npos || comma > tab) return false;
  const std::string rest = line.substr(tab + 1);
  std::string word;
  if (StartsWith(rest, "(referee ")) {
    const size_t close = rest.find(')');
    if (close == std::string::npos) return false;
    word = rest.substr(9, close - 9);
  } else if (StartsWith(rest, "(referee) ")) {
    word = rest.substr(10);
    while (!word.empty() && (word.back() == '\r' || word.back() == ' ')) word.pop_back();
  } else {
    return false;
  }
  if (word.empty() || word.find(' ') != std::string::npos) return false;
  char* end = nullptr;
  const long time = std::strtol(line.c_str(), &end, 10);
  if (end != line.c_str() + comma || time < 0) return false;
  const long stopped = std::strtol(line.c_str() + comma + 1, &end, 10);
  if (end != line.c_str() + tab || stopped < 0) return false;
  out->time = static_cast<int>(time);
  out->stopped = static_cast<int>(stopped);
  out->word = word;
  return true;
}

long BodyCommands(const std::vector<long>& counters) {
  long sum = 0;
  for (size_t i : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4}, kTackle})
    if (i < counters.size()) sum += counters[i];
  return sum;
}

bool BallPushed(double vx_before, double vy_before, double vx_after, double vy_after, double decay) {
  // Left alone the ball keeps decay x (velocity + noise); the server's noise is up to
  // ball_rand (0.05) of the speed on each axis. Anything beyond a tenth of the speed, and
  // beyond a floor for the rounding of a still ball, is a push.
  const double dx = vx_after - decay * vx_before, dy = vy_after - decay * vy_before;
  return std::hypot(dx, dy) > 0.02 + 0.1 * std::hypot(vx_before, vy_before);
}

bool Restart::Taken() const {
  return !next.empty() && !EndsUntaken(next) && (taker_side < 0 || taker_side == side);
}

MatchRecord ReadMatch(std::istream& rcg, std::istream& rcl) {
  MatchRecord m;
  m.sides[0].team = "left";
  m.sides[1].team = "right";
  std::map<std::pair<int, int>, PlayerTrack> tracks;
  int last_kick = -1;  // index into m.kicks
  std::string line;
  int line_no = 0;
  std::map<int, std::array<double, 2>> nearest;  // per cycle: each side's nearest player
  double decay = 0.94;
  bool have_before = false;
  Show before;  // the previous show
  while (std::getline(rcg, line)) {
    ++line_no;
    if (StartsWith(line, "(server_param ")) {
      decay = ServerParameter(line, "ball_decay", 0.94, 0, 1);
      m.drop_ball_time = static_cast<int>(ServerParameter(line, "drop_ball_time", 100, -1, 1e6));
      m.tackle_cycles = static_cast<int>(ServerParameter(line, "tackle_cycles", 10, -1, 1e6));
      continue;
    }
    if (StartsWith(line, "(team ")) {
      // (team T LEFT RIGHT SCORE_L SCORE_R ...)
      std::istringstream in(line.substr(6));
      int t = 0, sl = 0, sr = 0;
      std::string l, r;
      if (in >> t >> l >> r >> sl >> sr) {
        m.sides[0].team = l;
        m.sides[1].team = r;
        m.sides[0].goals = sl;
        m.sides[1].goals = sr;
      } else {
        Skip(&m, "game log", line_no, line);
      }
      continue;
    }
    if (!StartsWith(line, "(show ")) continue;
    Show s;
    if (!ParseShow(line, &s)) {
      Skip(&m, "game log", line_no, line);
      continue;
    }
    ++m.shows;
    if (m.first_cycle < 0) m.first_cycle = s.time;
    m.last_cycle = s.time;
    std::array<double, 2>& near = nearest[s.time];  // the last show of a cycle holds
    near = {-1, -1};
    for (const PlayerShow& p : s.players) {
      if (p.state == 0 || p.side < 0 || p.side > 1) continue;
      const double d = std::hypot(p.x - s.ball_x, p.y - s.ball_y);
      if (near[p.side] < 0 || d < near[p.side]) near[p.side] = d;
    }
    std::vector<std::pair<int, int>> kickers;
    for (const PlayerShow& p : s.players) {
      PlayerTrack& t = tracks[{p.side, p.unum}];
      if (p.state == 0 && t.first_cycle < 0) continue;  // not connected yet
      if (t.first_cycle < 0) t.first_cycle = s.time;
      t.goalie = t.goalie || (p.state & kGoalieState) != 0;
      const long body = BodyCommands(p.counters);
      if (!t.body.empty() && t.body.back().first == s.time)
        t.body.back().second = body;
      else
        t.body.emplace_back(s.time, body);
      if (t.prev.size() == p.counters.size()) {
        if (p.counters[kKick] > t.prev[kKick]) kickers.emplace_back(p.side, p.unum);
        if (p.counters[kTackle] > t.prev[kTackle]) {
          m.sides[p.side].tackles += static_cast<int>(p.counters[kTackle] - t.prev[kTackle]);
          t.tackles.push_back(s.time);
        }
      }
      t.prev = p.counters;
    }
    const bool pushed =
        have_before && BallPushed(before.ball_vx, before.ball_vy, s.ball_vx, s.ball_vy, decay);
    for (const auto& k : kickers) {
      Kick kick;
      kick.time = s.time;
      kick.side = k.first;
      kick.unum = k.second;
      kick.shot = IsShot(k.first, s.ball_x, s.ball_y, s.ball_vx, s.ball_vy);
      kick.moved_ball = pushed;
      for (const PlayerShow& p : before.players)
        if (p.side == kick.side && p.unum == kick.unum)
          kick.distance = std::hypot(p.x - before.ball_x, p.y - before.ball_y);
      SideFigures& f = m.sides[kick.side];
      ++f.kicks;
      if (kick.shot) ++f.shots;
      if (last_kick >= 0) {
        const Kick& before = m.kicks[last_kick];
        if (before.side == kick.side && before.unum != kick.unum)
          ++f.passes;
        else if (before.side != kick.side)
          ++m.sides[before.side].passes_lost;
      }
      m.kicks.push_back(kick);
      last_kick = static_cast<int>(m.kicks.size()) - 1;
    }
    before = std::move(s);
    have_before = true;
  }
  line_no = 0;
  int pending = -1;  // index of the restart awaiting its next decision
  while (std::getline(rcl, line)) {
    ++line_no;
    if (line.find("\t(referee") == std::string::npos) continue;
    RefereeCall call;
    if (!ParseReferee(line, &call)) {
      Skip(&m, "message log", line_no, line);
      continue;
    }
    m.referee.push_back(call);
    if (call.word == "time_over") m.time_over = true;
    if (StartsWith(call.word, "goalie_catch_ball_") && call.word.size() == 19)
      ++m.sides[SideIndex(call.word.back())].catches;
    if (pending >= 0) {
      m.restarts[pending].next = call.word;
      m.restarts[pending].next_time = call.time;
      pending = -1;
    }
    const int side = RestartSide(call.word);
    if (side >= 0) {
      Restart r;
      r.time = call.time;
      r.stopped = call.stopped;
      r.word = call.word;
      r.side = side;
      const auto it = nearest.find(call.time);
      if (it != nearest.end()) r.reach = it->second[side];
      m.restarts.push_back(r);
      pending = static_cast<int>(m.restarts.size()) - 1;
    }
  }
  for (Restart& r : m.restarts) r.taker_side = TakerSide(r, m);
  // A goalkeeper that has caught the ball may hold it without moving until it kicks, and
  // at its own side's goal kick it stands at the ball, facing where it will kick, and
  // waits for its teammates to take their places: from the step after the catch or the
  // award to the step that puts the ball in play, its cycles are not counted. Everyone
  // else is counted in every step after it connected.
  std::array<std::vector<std::pair<int, int>>, 2> holding;  // per side: (first, last) step
  for (size_t i = 0; i < m.referee.size(); ++i) {
    const RefereeCall& c = m.referee[i];
    const bool caught = StartsWith(c.word, "goalie_catch_ball_") && c.word.size() == 19;
    const bool goal_kick = StartsWith(c.word, "goal_kick_") && c.word.size() == 11;
    if (!caught && !goal_kick) continue;
    int last = m.last_cycle;
    for (size_t j = i + 1; j < m.referee.size(); ++j)
      if (m.referee[j].word == "play_on" || EndsUntaken(m.referee[j].word)) {
        last = m.referee[j].time + 1;
        break;
      }
    holding[SideIndex(c.word.back())].emplace_back(c.time + 2, last);
  }
  for (const auto& [key, t] : tracks) {
    if (t.first_cycle < 0) continue;
    PlayerFigures& f = m.players[key];
    f.first_cycle = t.first_cycle;
    f.goalie = t.goalie;
    for (size_t i = 1; i < t.body.size(); ++i) {
      const int time = t.body[i].first;
      bool excused = false;
      if (t.goalie)
        for (const auto& [first, last] : holding[key.first])
          excused = excused || (time >= first && time <= last);
      if (excused) {
        ++f.cycles_holding;
        continue;
      }
      // A tackle in the step to T holds the player for the steps to T + 1 ... T +
      // tackle_cycles - 1: whatever it sends then, no counter grows.
      bool frozen = false;
      for (int tackled : t.tackles) frozen = frozen || (time > tackled && time < tackled + m.tackle_cycles);
      if (frozen) {
        ++f.cycles_frozen;
        continue;
      }
      ++f.cycles;
      if (t.body[i].second > t.body[i - 1].second) ++f.cycles_with_body;
    }
  }
  return m;
}

bool ReadMatchFiles(const std::string& rcg_path, const std::string& rcl_path, MatchRecord* out,
                    std::string* error) {
  std::ifstream rcg(rcg_path);
  if (!rcg) {
    *error = "cannot read the game log " + rcg_path;
    return false;
  }
  std::ifstream rcl(rcl_path);
  if (!rcl) {
    *error = "cannot read the message log " + rcl_path;
    return false;
  }
  *out = ReadMatch(rcg, rcl);
  return true;
}

std::string SideName(const MatchRecord& match, int side) {
  return match.sides[side].team + (side == 0 ? " (left)" : " (right)");
}

std::vector<std::string> CheckPlayersAct(const MatchRecord& match, double min_share) {
  std::vector<std::string> failures;
  for (int side = 0; side < 2; ++side) {
    for (int unum = 1; unum <= 11; ++unum) {
      const std::string who = SideName(match, side) + " player " + std::to_string(unum);
      auto it = match.players.find({side, unum});
      if (it == match.players.end()) {
        failures.push_back(who + ": never connected");
        continue;
      }
      const PlayerFigures& f = it->second;
      if (f.first_cycle > match.first_cycle)
        failures.push_back(who + ": connected only at cycle " + std::to_string(f.first_cycle) +
                           ", after the kick-off");
      if (f.cycles == 0 || f.cycles_with_body < min_share * f.cycles) {
        std::ostringstream o;
        o << who << ": a body command in " << f.cycles_with_body << " of " << f.cycles
          << " cycles (at least " << static_cast<int>(std::lround(min_share * 100)) << " % needed)";
        failures.push_back(o.str());
      }
    }
  }
  return failures;
}

std::vector<std::string> CheckRestartsTaken(const MatchRecord& match) {
  std::vector<std::string> failures;
  for (const Restart& r : match.restarts) {
    if (r.Taken()) continue;
    // Awarded so close to the end of a half that the side had not yet had the time the
    // server gives it, or that no one of the side could reach the ball in time: the
    // summary still lists it, the check does not hold it against the side. (The team
    // takes its set plays in 40-70 cycles, placing its players first.)
    const int left = r.next_time - r.time;
    if ((r.next == "half_time" || StartsWith(r.next, "time_up")) &&
        (left < match.drop_ball_time ||
         left < std::max(0.0, r.reach) / kRunPerCycle + kLateAwardCycles))
      continue;
    std::ostringstream o;
    o << r.word << " at cycle " << r.time << " for " << SideName(match, r.side) << ": ";
    if (r.next.empty())
      o << "never taken, the log ends";
    else if (r.next == "play_on")
      o << "put in play by " << SideName(match, r.taker_side) << " at cycle " << r.next_time;
    else if (StartsWith(r.next, "free_kick_fault_"))
      o << r.next << " at cycle " << r.next_time;
    else
      o << "not taken, " << r.next << " at cycle " << r.next_time;
    if (r.next == "half_time" || StartsWith(r.next, "time_up")) {
      o << " (" << r.next_time - r.time << " cycles after the award";
      if (r.reach >= 0)
        o << ", the side's nearest player " << std::fixed << std::setprecision(1) << r.reach
          << " m away";
      o << ")";
    }
    failures.push_back(o.str());
  }
  // A fault that ends no restart of the list (the list already names those).
  for (const RefereeCall& c : match.referee) {
    if (!StartsWith(c.word, "free_kick_fault_")) continue;
    bool named = false;
    for (const Restart& r : match.restarts) named = named || (r.next == c.word && r.next_time == c.time);
    if (!named)
      failures.push_back(c.word + " at cycle " + std::to_string(c.time) + " (" +
                         SideName(match, SideIndex(c.word.back())) + ")");
  }
  return failures;
}

std::vector<std::string> CheckBallPlayed(const MatchRecord& match, bool chances) {
  std::vector<std::string> failures;
  for (int side = 0; side < 2; ++side) {
    const SideFigures& f = match.sides[side];
    const struct {
      const char* what;
      int count;
      bool chance;  // asked for only with `chances`
    } needs[] = {{"no kick", f.kicks, false},
                 {"no completed pass", f.passes, false},
                 {"no shot", f.shots, true},
                 {"no tackle", f.tackles, true},
                 {"no goalkeeper catch", f.catches, true}};
    for (const auto& n : needs)
      if ((chances || !n.chance) && n.count < 1) failures.push_back(SideName(match, side) + ": " + n.what);
  }
  return failures;
}

std::string SanitizerReport(const std::string& output) {
  static const char* const marks[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                      "WARNING: AddressSanitizer", "runtime error:",
                                      "SUMMARY: UndefinedBehaviorSanitizer"};
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line))
    for (const char* mark : marks)
      if (line.find(mark) != std::string::npos) return line;
  return "";
}

std::vector<std::string> CheckProcessesEnd(const std::vector<ProcessEnd>& ends, double max_seconds) {
  std::vector<std::string> failures;
  for (const ProcessEnd& e : ends) {
    std::ostringstream o;
    if (!e.ended)
      o << e.name << ": still running " << max_seconds << " s after time over, killed";
    else if (!e.exited)
      o << e.name << ": ended by signal " << e.status;
    else if (e.status != 0)
      o << e.name << ": exit status " << e.status;
    else if (e.seconds_after_time_over > max_seconds)
      o << e.name << ": ended " << e.seconds_after_time_over << " s after time over";
    else if (e.output.find("ByeBye...") == std::string::npos)
      o << e.name << ": ended without \"ByeBye...\"";
    if (!o.str().empty()) failures.push_back(o.str());
    const std::string report = SanitizerReport(e.output);
    if (!report.empty()) failures.push_back(e.name + ": sanitizer report: " + report);
  }
  return failures;
}

std::string Summary(const MatchRecord& match) {
  std::ostringstream o;
  o << "match: " << match.sides[0].team << ' ' << match.sides[0].goals << " - "
    << match.sides[1].goals << ' ' << match.sides[1].team << "  (last cycle " << match.last_cycle
    << ", time over " << (match.time_over ? "yes" : "no") << ")\n";
  for (int side = 0; side < 2; ++side) {
    const SideFigures& f = match.sides[side];
    o << "  " << SideName(match, side) << ": kicks " << f.kicks << "  passes " << f.passes << " ("
      << f.passes_lost << " lost)  shots " << f.shots << "  tackles " << f.tackles
      << "  catches " << f.catches << '\n';
  }
  // The player closest to missing its cycles.
  const std::pair<const std::pair<int, int>, PlayerFigures>* lowest = nullptr;
  auto share = [](const PlayerFigures& f) {
    return f.cycles > 0 ? static_cast<double>(f.cycles_with_body) / f.cycles : 0.0;
  };
  for (const auto& entry : match.players)
    if (lowest == nullptr || share(entry.second) < share(lowest->second)) lowest = &entry;
  if (lowest != nullptr) {
    const PlayerFigures& f = lowest->second;
    o << "  fewest cycles with a body command: " << SideName(match, lowest->first.first)
      << " player " << lowest->first.second << ", " << f.cycles_with_body << " of " << f.cycles
      << " (" << std::fixed << std::setprecision(1) << 100.0 * share(f) << " %)\n";
    o.unsetf(std::ios::fixed);
    o << std::setprecision(6);
  }
  std::map<std::string, int> decisions;
  for (const RefereeCall& c : match.referee) ++decisions[c.word];
  o << "  referee:";
  for (const auto& [word, n] : decisions) o << ' ' << word << ' ' << n;
  o << '\n';
  int untaken = 0;
  std::ostringstream list;
  for (const Restart& r : match.restarts) {
    if (r.Taken()) continue;
    ++untaken;
    list << "    " << r.word << " at " << r.time << " (" << SideName(match, r.side) << "): "
         << (r.next.empty() ? "log ends" : r.next) << (r.next_time >= 0 ? " at " : "")
         << (r.next_time >= 0 ? std::to_string(r.next_time) : "") << '\n';
  }
  o << "  restarts not taken: " << untaken << '\n' << list.str();
  if (match.skipped_lines > 0) {
    o << "  malformed lines skipped: " << match.skipped_lines << '\n';
    for (const std::string& s : match.skipped) o << "    " << s << '\n';
  }
  return o.str();
}

}  // namespace matchlog
