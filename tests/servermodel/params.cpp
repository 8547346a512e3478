/*
 * Turns parameter message text into ordered name/value tables, writes such tables back as text,
 * and derives from them the plain numbers the model computes with. The text tables are the source:
 * defaults() parses the built-in messages, set() edits one entry, and both end in refresh(), which
 * rebuilds sp and types. Code that edits a table directly has to call refresh() itself before the
 * numbers follow. Values stay text until refresh() reads them, so a message can be sent with its
 * original spelling of each number.
 */
#include "servermodel/params.h"

#include <cstdlib>

namespace servermodel {

namespace {

// Advances the caller's index in place, as read_token does too; parse threads one index through
// both.
void skip_blanks(const std::string& s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
}

// A token up to a blank or a parenthesis; a quoted string stays whole with its quotes.
std::string read_token(const std::string& s, std::size_t& i) {
  std::size_t start = i;
  if (i < s.size() && s[i] == '"') {
    // Parentheses and blanks inside the quotes don't end the token, so the value of (name "a (b)
    // c") is read as "a (b) c". The quotes are kept because message() writes values back
    // unchanged.
    ++i;
    while (i < s.size() && s[i] != '"') ++i;
    // An unterminated quote runs to the end of the text; parse then finds no closing parenthesis
    // and drops that group.
    if (i < s.size()) ++i;
  } else {
    while (i < s.size() && s[i] != ' ' && s[i] != '(' && s[i] != ')') ++i;
  }
  return s.substr(start, i - start);
}

}  // namespace

// Text that doesn't open with a parenthesis gives an empty table with an empty head. Groups are
// appended in message order, and a repeated name is stored twice, in which case find() and set()
// use the first one.
ParamTable ParamTable::parse(const std::string& message) {
  ParamTable t;
  std::size_t i = 0;
  skip_blanks(message, i);
  if (i >= message.size() || message[i] != '(') return t;
  ++i;
  t.head_ = read_token(message, i);
  for (;;) {
    skip_blanks(message, i);
    // The closing parenthesis of the whole message normally ends the loop here, and whatever
    // follows it is ignored.
    if (i >= message.size() || message[i] != '(') break;
    ++i;
    std::string name = read_token(message, i);
    skip_blanks(message, i);
    std::string value = read_token(message, i);
    skip_blanks(message, i);
    // Exactly one value may stand before the parenthesis: (a 1) is stored, (a 1 2) is skipped. (a)
    // is stored with an empty value, since read_token returns nothing at the parenthesis.
    if (i < message.size() && message[i] == ')') {
      ++i;
      if (!name.empty()) t.entries_.emplace_back(name, value);
    } else {
      while (i < message.size() && message[i] != ')') ++i;  // skip the bad group
      if (i < message.size()) ++i;
    }
  }
  return t;
}

// The pointer refers into entries_, so an add() that appends a new name can invalidate it.
const std::string* ParamTable::find(const std::string& name) const {
  for (const auto& e : entries_)
    if (e.first == name) return &e.second;
  return nullptr;
}

double ParamTable::number(const std::string& name, double fallback) const {
  const std::string* v = find(name);
  if (!v || v->empty()) return fallback;
  char* end = nullptr;
  double d = std::strtod(v->c_str(), &end);
  // strtod accepts a numeric prefix, so "10x" gives 10; text with no number at its start, such as
  // a quoted string, gives the fallback.
  return end == v->c_str() ? fallback : d;
}

bool ParamTable::set(const std::string& name, const std::string& value) {
  for (auto& e : entries_)
    if (e.first == name) {
      // Replaced in place, so the entry keeps its position in message().
      e.second = value;
      return true;
    }
  return false;
}

void ParamTable::add(const std::string& name, const std::string& value) {
  if (!set(name, value)) entries_.emplace_back(name, value);
}

std::string ParamTable::message() const {
  std::string m = "(" + head_ + " ";
  // Groups follow each other without blanks, as in (head (a 1)(b 2)), a form parse() reads back.
  for (const auto& e : entries_) m += "(" + e.first + " " + e.second + ")";
  m += ")";
  return m;
}

Parameters Parameters::defaults() {
  Parameters p;
  p.server = ParamTable::parse(kDefaultServerParam);
  p.player = ParamTable::parse(kDefaultPlayerParam);
  for (int i = 0; i < kPlayerTypes; ++i) p.type_tables.push_back(ParamTable::parse(kDefaultPlayerTypes[i]));
  // Values of the current server that a 9.2 client is not told.
  const char* hidden =
    "(hidden (min_dash_power 0)(max_dash_power 100)(side_dash_rate 0.4)(back_dash_rate 0.7)"
    "(dash_angle_step 1)(min_dash_angle -180)(max_dash_angle 180)(stamina_capacity 130600)"
    "(max_tackle_power 100)(max_back_tackle_power 0)(tackle_rand_factor 2))";
  // The word "hidden" only fills the head that parse() expects.
  p.hidden = ParamTable::parse(hidden);
  p.refresh();
  return p;
}

bool Parameters::set(const std::string& name, const std::string& value) {
  // The server table is tried first and hidden only if the name is absent there, the same
  // precedence refresh() uses when reading. Player and type tables can't be changed through here.
  bool ok = server.set(name, value) || hidden.set(name, value);
  if (ok) refresh();
  return ok;
}

void Parameters::refresh() {
  // A name missing from both tables reads as 0. Presence in the server table decides, so a
  // non-numeric value there also gives 0 and doesn't fall through to hidden.
  auto n = [this](const char* name) {
    const std::string* v = server.find(name);
    return v ? server.number(name) : hidden.number(name);
  };
  ServerParams& s = sp;
  s.simulator_step = n("simulator_step");
  s.sense_body_step = n("sense_body_step");
  s.send_step = n("send_step");
  s.half_time = n("half_time");
  s.nr_normal_halfs = n("nr_normal_halfs");
  s.kick_off_wait = n("kick_off_wait");
  s.connect_wait = n("connect_wait");
  s.game_over_wait = n("game_over_wait");
  s.drop_ball_time = n("drop_ball_time");
  s.ball_accel_max = n("ball_accel_max");
  s.ball_decay = n("ball_decay");
  s.ball_rand = n("ball_rand");
  s.ball_size = n("ball_size");
  s.ball_speed_max = n("ball_speed_max");
  s.player_accel_max = n("player_accel_max");
  s.player_rand = n("player_rand");
  s.kick_rand = n("kick_rand");
  s.stamina_max = n("stamina_max");
  s.stamina_inc_max = n("stamina_inc_max");
  s.recover_dec_thr = n("recover_dec_thr");
  s.recover_dec = n("recover_dec");
  s.recover_min = n("recover_min");
  s.effort_dec_thr = n("effort_dec_thr");
  s.effort_dec = n("effort_dec");
  s.effort_inc_thr = n("effort_inc_thr");
  s.effort_inc = n("effort_inc");
  s.effort_init = n("effort_init");
  s.recover_init = n("recover_init");
  s.maxpower = n("maxpower");
  s.minpower = n("minpower");
  s.maxmoment = n("maxmoment");
  s.minmoment = n("minmoment");
  s.maxneckmoment = n("maxneckmoment");
  s.minneckmoment = n("minneckmoment");
  s.maxneckang = n("maxneckang");
  s.minneckang = n("minneckang");
  s.kick_power_rate = n("kick_power_rate");
  s.kickable_margin = n("kickable_margin");
  s.visible_angle = n("visible_angle");
  s.visible_distance = n("visible_distance");
  s.quantize_step = n("quantize_step");
  s.quantize_step_l = n("quantize_step_l");
  s.audio_cut_dist = n("audio_cut_dist");
  s.hear_max = n("hear_max");
  s.hear_inc = n("hear_inc");
  s.hear_decay = n("hear_decay");
  s.say_msg_size = n("say_msg_size");
  s.goal_width = n("goal_width");
  s.ckick_margin = n("ckick_margin");
  s.offside_kick_margin = n("offside_kick_margin");
  s.catchable_area_l = n("catchable_area_l");
  s.catchable_area_w = n("catchable_area_w");
  s.catch_probability = n("catch_probability");
  s.catch_ban_cycle = n("catch_ban_cycle");
  s.goalie_max_moves = n("goalie_max_moves");
  s.tackle_dist = n("tackle_dist");
  s.tackle_back_dist = n("tackle_back_dist");
  s.tackle_width = n("tackle_width");
  s.tackle_exponent = n("tackle_exponent");
  s.tackle_cycles = n("tackle_cycles");
  s.tackle_power_rate = n("tackle_power_rate");
  s.point_to_ban = n("point_to_ban");
  s.point_to_duration = n("point_to_duration");
  s.min_dash_power = n("min_dash_power");
  s.max_dash_power = n("max_dash_power");
  s.side_dash_rate = n("side_dash_rate");
  s.back_dash_rate = n("back_dash_rate");
  s.dash_angle_step = n("dash_angle_step");
  s.min_dash_angle = n("min_dash_angle");
  s.max_dash_angle = n("max_dash_angle");
  s.stamina_capacity = n("stamina_capacity");
  s.max_tackle_power = n("max_tackle_power");
  s.max_back_tackle_power = n("max_back_tackle_power");
  s.tackle_rand_factor = n("tackle_rand_factor");

  // Rebuilt from scratch, so references into types don't survive a refresh(), while sp is
  // overwritten in place.
  types.clear();
  for (std::size_t i = 0; i < type_tables.size(); ++i) {
    const ParamTable& t = type_tables[i];
    PlayerType pt;
    // The id falls back to the table's position, but the order of types follows type_tables
    // whatever the ids say.
    pt.id = static_cast<int>(t.number("id", static_cast<double>(i)));
    // The fresh PlayerType's own initializers serve as fallbacks, so a table lacking
    // player_speed_max leaves it at 1.05.
    pt.player_speed_max = t.number("player_speed_max", pt.player_speed_max);
    pt.stamina_inc_max = t.number("stamina_inc_max", pt.stamina_inc_max);
    pt.player_decay = t.number("player_decay", pt.player_decay);
    pt.inertia_moment = t.number("inertia_moment", pt.inertia_moment);
    pt.dash_power_rate = t.number("dash_power_rate", pt.dash_power_rate);
    pt.player_size = t.number("player_size", pt.player_size);
    pt.kickable_margin = t.number("kickable_margin", pt.kickable_margin);
    pt.kick_rand = t.number("kick_rand", pt.kick_rand);
    pt.extra_stamina = t.number("extra_stamina", pt.extra_stamina);
    pt.effort_max = t.number("effort_max", pt.effort_max);
    pt.effort_min = t.number("effort_min", pt.effort_min);
    types.push_back(pt);
  }
}

}  // namespace servermodel
