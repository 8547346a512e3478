/*
 * Turns player numbers into roles and roles into points on the pitch. TRoleMap keeps numbers and
 * roles 1 to 11 paired one to one; tFormation loads a shape from a text file, finds a player's
 * role through such a map and places it relative to the ball. Formation chooses by role name
 * between those strategic positions and two networks, and holds the strategic ones behind the
 * offside line in some of its queries. OppFormation answers for the opponents with one network per
 * slot, which InitFormation must have loaded first.
 */
#include "worldmodel/formationset.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

namespace {

// A null name contains nothing, so a player without a role name fails every role test below.
bool has(const char* name, const char* letters) {
  return name && std::strstr(name, letters) != nullptr;
}

bool valid_index(int i) { return i >= 1 && i <= 11; }

// The formation file, read a line at a time: a line holds one text value, or a number
// followed by anything (the rest of the line is ignored).
class LineReader {
 public:
  explicit LineReader(std::istream& in) : in_(in) {}

  bool Text(std::string& out) {
    if (!std::getline(in_, out)) return Fail("ends early");
    // Counted before any parsing, so a value that does not parse is reported under its own line
    // number, while an early end is reported under the last line read.
    ++line_;
    return true;
  }
  bool Skip() {
    std::string ignored;
    return Text(ignored);
  }
  bool Number(float& out) {
    std::string text;
    if (!Text(text)) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    // Parsing stops at the first character that cannot belong to the number: "12.5 home" gives
    // 12.5. An empty line leaves end at begin and fails.
    out = std::strtof(begin, &end);
    if (end == begin) return Fail("expects a number");
    return true;
  }
  bool Integer(int& out) {
    std::string text;
    if (!Text(text)) return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    long v = std::strtol(begin, &end, 10);
    if (end == begin) return Fail("expects an integer");
    // Limited to a million either way before the cast, because a long can hold values an int
    // cannot.
    out = static_cast<int>(v < -1000000 ? -1000000 : (v > 1000000 ? 1000000 : v));
    return true;
  }
  int line() const { return line_; }
  const char* problem() const { return problem_; }

 private:
  bool Fail(const char* problem) {
    problem_ = problem;
    return false;
  }
  std::istream& in_;
  int line_ = 0;
  const char* problem_ = "";
};

}  // namespace

// A name containing WG passes both this test, through its W, and the midfielder test. The point
// queries ask for a back first, so such a player is placed as a back.
bool IsBackRole(const char* name) { return has(name, "D") || has(name, "W"); }
bool IsMidfielderRole(const char* name) { return has(name, "M") || has(name, "WG"); }
bool IsForwardRole(const char* name) {
  if (has(name, "F")) return true;
  if (!name) return false;
  const std::size_t len = std::strlen(name);
  // S and C count only when another character follows them: "ST" passes, "MC" does not.
  for (std::size_t i = 0; i + 1 < len; ++i) {
    if (name[i] == 'S' || name[i] == 'C') return true;
  }
  return false;
}
bool IsCentralRole(const char* name) { return has(name, "C"); }
bool IsLeftRole(const char* name) { return has(name, "L"); }
bool IsRightRole(const char* name) { return has(name, "R"); }

namespace wm {
// Must stay defined before formationset, whose constructor takes it: globals of one source file
// are constructed in the order of their definitions.
TRoleMap rolemap;
tFormation formationset(rolemap, playertypelib);
}  // namespace wm

TRoleMap::TRoleMap() {
  for (int i = 0; i < SIZE; ++i) number_of_role_[i] = role_of_number_[i] = i;
}

int TRoleMap::NumberOfRole(int role) const {
  return valid_index(role) ? number_of_role_[role] : -1;
}

int TRoleMap::RoleOfNumber(int number) const {
  return valid_index(number) ? role_of_number_[number] : -1;
}

// Keeps the pairing one to one by swapping: the player who held the role receives the old role of
// number. From the initial map, Forcefix(9, 10) gives 9 role 10 and 10 role 9. Both old values
// must be read before either table is written.
void TRoleMap::Forcefix(int number, int role) {
  if (!valid_index(number) || !valid_index(role)) {
    my_error("role map: cannot give role %d to number %d", role, number);
    return;
  }
  if (role_of_number_[number] == role) return;
  const int old = role_of_number_[number];
  const int other = number_of_role_[role];
  role_of_number_[number] = role;
  number_of_role_[role] = number;
  if (valid_index(other)) role_of_number_[other] = old;
  if (valid_index(old)) number_of_role_[old] = other;
}

// Entry k of the list is the role of number k + 1. Bad and repeated roles are skipped, and the
// numbers left over take the free roles in ascending order: {1, 3, 3} gives number 2 role 3,
// number 3 role 2 and number 4 role 4. A null list yields the identity map.
void TRoleMap::Setmap(const int* list, int count) {
  for (int i = 0; i < SIZE; ++i) number_of_role_[i] = role_of_number_[i] = -1;
  if (count > 11) {
    my_error("role map of %d entries cut to 11", count);
    count = 11;
  }
  for (int k = 0; k < count && list; ++k) {
    const int role = list[k];
    if (!valid_index(role) || number_of_role_[role] != -1) {
      my_error("role map: entry %d (role %d) skipped", k + 1, role);
      continue;
    }
    role_of_number_[k + 1] = role;
    number_of_role_[role] = k + 1;
  }
  // As many roles as numbers are still unassigned here, so the search for a free role ends at 11
  // at the latest.
  int free_role = 1;
  for (int number = 1; number <= 11; ++number) {
    if (role_of_number_[number] != -1) continue;
    while (number_of_role_[free_role] != -1) ++free_role;
    role_of_number_[number] = free_role;
    number_of_role_[free_role] = number;
  }
}

// Reads numbers separated by single underscores and stops at anything else: "1_3_2" gives three,
// "1__2" only the first. The result counts every number read, even those beyond capacity, so it
// can exceed what was stored in the list.
int TRoleMap::ReadText(const char* text, int* list, int capacity) {
  int found = 0;
  const char* c = text ? text : "";
  auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
  while (digit(*c) || (*c == '_' && digit(c[1]))) {
    if (*c == '_') ++c;
    long v = 0;
    while (digit(*c)) {
      // Further digits are dropped once the value reaches a million, which prevents overflow and
      // still leaves it far outside the valid roles.
      if (v < 1000000) v = v * 10 + (*c - '0');
      ++c;
    }
    if (found < capacity && list) list[found] = static_cast<int>(v);
    ++found;
  }
  return found;
}

tFormation::tFormation(const TRoleMap& rolemap, const tPlayerTypeLibrary& types)
    : rolemap_(rolemap), types_(types) {}

// The file holds 7 header lines, then 13 lines for each of the roles 2 to 11, one ignored line,
// and the 10 by 10 pass table row by row. Any line that is absent or does not parse refuses the
// whole file.
bool tFormation::SetFormation(const char* path) {
  std::ifstream file(path ? path : "");
  // A missing file leaves everything as it was. A named one is still reported on the
  // console: a mistyped path in the options would otherwise leave the team playing a
  // default shape with nothing telling the user why.
  if (!file) {
    if (FileNamed(path)) my_error("cannot open formation file \"%s\"", path);
    return false;
  }
  // Read into a fresh record first so that a malformed file changes nothing.
  tFormation next(rolemap_, types_);
  LineReader in(file);
  std::string text;
  bool ok = in.Text(text);
  if (ok) {
    if (text.size() >= sizeof next.FormationName) {
      my_error("formation name of %zu characters cut to %zu", text.size(),
               sizeof next.FormationName - 1);
    }
    std::snprintf(next.FormationName, sizeof next.FormationName, "%s", text.c_str());
  }
  ok = ok && in.Number(next.HeaderValue1) && in.Number(next.HeaderValue2) &&
       in.Integer(next.HeaderValue3) && in.Integer(next.AttractionOption) &&
       in.Integer(next.InterceptOption) && in.Integer(next.PassOption);
  for (int r = 2; r <= 11 && ok; ++r) {
    ok = in.Skip() && in.Text(text);
    if (!ok) break;
    // An unknown type is reported but does not refuse the file; the role keeps a null type, which
    // readers of RoleType must expect.
    next.RoleType[r] = types_.playertypename(text.c_str());
    if (!next.RoleType[r]) {
      my_error("formation file \"%s\": role %d has unknown role type \"%s\"", path, r,
               text.c_str());
    }
    tActivity& a = next.Activity[r];
    ok = in.Number(next.HomePos[r].x) && in.Number(next.HomePos[r].y);
    for (int k = 0; k < 6 && ok; ++k) ok = in.Integer(a.value[k]);
    ok = ok && in.Number(a.attackness) && in.Number(a.defendness) && in.Skip();
  }
  ok = ok && in.Skip();
  for (int a = 2; a <= 11 && ok; ++a) {
    for (int b = 2; b <= 11 && ok; ++b) ok = in.Integer(next.PassRecommend[a][b]);
  }
  if (!ok) {
    my_error("formation file \"%s\" refused: line %d %s", path, in.line(), in.problem());
    return false;
  }
  // The file has no block for role 1, so its type is set here.
  next.RoleType[1] = types_.playertypename("GK");

  // Reached only after a complete read. Every row is copied, including 0 and 1, which the file
  // does not fill, so nothing of the previous formation survives in them.
  std::memcpy(FormationName, next.FormationName, sizeof FormationName);
  HeaderValue1 = next.HeaderValue1;
  HeaderValue2 = next.HeaderValue2;
  HeaderValue3 = next.HeaderValue3;
  AttractionOption = next.AttractionOption;
  InterceptOption = next.InterceptOption;
  PassOption = next.PassOption;
  for (int r = 0; r < ROLES; ++r) {
    RoleType[r] = next.RoleType[r];
    HomePos[r] = next.HomePos[r];
    Activity[r] = next.Activity[r];
    for (int b = 0; b < ROLES; ++b) PassRecommend[r][b] = next.PassRecommend[r][b];
  }
  return true;
}

TVector<float> tFormation::GetStrategicPosition(int kind, TVector<float> ball, int n) const {
  const int r = rolemap_.RoleOfNumber(n);
  if (!valid_index(n) || !valid_index(r)) return TVector<float>(0, 0);
  // The goalkeeper's role returns before the attraction and goal area steps, which would otherwise
  // push it off its line.
  if (r == 1) return TVector<float>(-50, 0);

  // A role without type (an unknown type name, or no formation file) stands at its
  // home position.
  TVector<float> p = RoleType[r] ? RoleType[r]->GetStrategicPosition(ball, HomePos[r], kind)
                                 : HomePos[r];

  const int mode = Activity[r].AttractionMode();
  // Mode 3 defers to the formation's AttractionOption, so one header value can switch all such
  // roles between away and toward.
  const bool away = mode == 1 || (mode == 3 && AttractionOption == 1);
  const bool toward = mode == 2 || (mode == 3 && AttractionOption == 2);
  const TVector<float> to_ball = ball - p;
  const float dist = to_ball.mod();
  if (dist > 0 && (away || toward)) {
    const TVector<float> unit = to_ball / dist;
    // The shift is one metre, but toward the ball it is never more than the distance left: from
    // 0.4 m away the point lands on the ball instead of passing it.
    p = away ? p - unit : p + unit * std::fmin(1.0f, dist);
  }

  const float half_length = ServerParam::pitch_length / 2;
  const float half_width = ServerParam::pitch_width / 2;
  p.x = std::fmax(-half_length, std::fmin(half_length, p.x));
  p.y = std::fmax(-half_width, std::fmin(half_width, p.y));
  // Out of the goal areas: at the own end the whole width of the penalty area keeps a
  // field player off the goalkeeper's ground.
  if (p.x < -half_length + ServerParam::goal_area_length &&
      std::fabs(p.y) < ServerParam::penalty_area_width / 2) {
    p.x = -half_length + ServerParam::goal_area_length;
  }
  // Only the width of the goal area counts at the far end, so a point beside it may still lie up
  // to the goal line.
  if (p.x > half_length - ServerParam::goal_area_length &&
      std::fabs(p.y) < ServerParam::goal_area_width / 2) {
    p.x = half_length - ServerParam::goal_area_length;
  }
  return p;
}

// Takes player numbers, while the table is indexed by role; a number without a valid role gives 0.
int tFormation::GetPassRecommend(int a, int b) const {
  const int ra = rolemap_.RoleOfNumber(a);
  const int rb = rolemap_.RoleOfNumber(b);
  if (!valid_index(ra) || !valid_index(rb)) return 0;
  return PassRecommend[ra][rb];
}

const tActivity& tFormation::GetActivity(int n) const {
  // Static because a reference to it is returned and must outlive the call.
  static const tActivity none;
  const int r = rolemap_.RoleOfNumber(n);
  return valid_index(r) ? Activity[r] : none;
}

const tPlayerType* tFormation::GetPlayerType(int n) const {
  const int r = rolemap_.RoleOfNumber(n);
  return valid_index(r) ? RoleType[r] : nullptr;
}

// ---- the own side's points ----------------------------------------------------------

namespace wm {
Formation formation;
OppFormation oppformation;
}  // namespace wm

namespace {

// A goalkeeper's general point: before his goal while the ball is more than 35 m from
// it, else toward the post on the ball's side. side is -1 for the own goal, +1 for
// theirs.
TVector<float> GoalieGeneralPoint(float side) {
  const TVector<float>& ball = wm::ball.pos;
  // With side -1 and the ball at (-20, 10), the distance to (-52, 0) is about 33.5 m, so the point
  // is (-46.5, 8). A ball at y = 0 takes the negative side.
  if ((ball - TVector<float>(52.0f * side, 0.0f)).mod() > 35.0f) return TVector<float>(45.0f * side, 0.0f);
  return TVector<float>(46.5f * side, ball.y > 0.0f ? 8.0f : -8.0f);
}

// The pull of a back's defensive point toward the ball's side, by how far the ball is.
float SidewaysPull(float d) {
  // Each step is smaller than the distance that selects it, so the pull never carries the point
  // past the ball's y. A d of -10 gives -2.
  const float a = std::fabs(d);
  if (a <= 0.01f) return 0.0f;
  float step = 0.0f;
  if (a > 20.0f) step = 6.0f;
  else if (a > 13.0f) step = 4.0f;
  else if (a > 7.0f) step = 2.0f;
  else if (a > 3.0f) step = 0.5f;
  return d > 0.0f ? step : -step;
}

float Clip(float v, float limit) { return std::fmax(-limit, std::fmin(limit, v)); }

}  // namespace

TVector<float> Formation::NetPoint(BPN& net, bool offense, const TVector<float>& ball, int n) {
  const float hl = wm::PitchInfo.L2, hw = wm::PitchInfo.W2;
  const Player& p = wm::GetPlayer(n);
  // The offensive network sees the ball at y <= 0, the defensive one at y >= 0; the
  // defensive one takes the ball clipped to the pitch.
  const float bx = offense ? ball.x : Clip(ball.x, hl);
  const float by = offense ? ball.y : Clip(ball.y, hw);
  // One side for both the sidedness input and the mirroring of the output: a ball on the
  // centre line counts as on the right, like the sidedness input takes it, so that the
  // left back stays on the left there too.
  const bool ball_left = by < 0.0f;
  // Inputs are scaled by the half pitch and outputs scaled back by the same. For offense with a
  // half width of 34 and the ball at y = 10, input[1] is -0.29; a leftness of 1 becomes 0, and an
  // output of 0.5 becomes 17, then -17 after mirroring.
  input[0] = bx / hl;
  input[1] = (offense ? -std::fabs(by) : std::fabs(by)) / hw;
  input[2] = p.attackness_;
  input[3] = ball_left ? p.leftness_ : 1.0f - p.leftness_;
  net.SimulateNet(input, 4, output, 2);
  const float x = static_cast<float>(output[0]) * hl;
  float y = static_cast<float>(output[1]) * hw;
  if (offense ? !ball_left : ball_left) y = -y;
  return TVector<float>(x, y);
}

// The cap only pulls a point back. With the offside line at 30, a midfielder stands no further
// than x = 20 and the others no further than 29.
TVector<float> Formation::CappedStrategic(int kind, const TVector<float>& ball, int n) {
  TVector<float> p = wm::formationset.GetStrategicPosition(kind, ball, n);
  const float cap = wm::FieldInfo.GetOffsideLine() - (IsMidfielderRole(wm::GetPlayer(n).rolename) ? 10.0f : 1.0f);
  p.x = std::fmin(p.x, cap);
  return p;
}

TVector<float> Formation::GetOffensivePoint(const TVector<float>& ball, int n) {
  if (IsBackRole(wm::GetPlayer(n).rolename)) return NetPoint(FMOffense, true, ball, n);
  return CappedStrategic(SBP_OFFENSIVE, ball, n);
}

TVector<float> Formation::GetDefensivePoint(const TVector<float>& ball, int n) {
  const char* name = wm::GetPlayer(n).rolename;
  const bool back = IsBackRole(name);
  // Backs and central midfielders go on to the defensive network; the rest take the capped
  // strategic position.
  if (!back && !(IsMidfielderRole(name) && IsCentralRole(name))) return CappedStrategic(SBP_DEFENSIVE, ball, n);
  TVector<float> p = NetPoint(FMDefense, false, ball, n);
  // The ball's y is clipped just as the network saw it. With the ball at y = 20 and the point at
  // 5, the gap of 15 moves the back to 9.
  if (back) p.y += SidewaysPull(Clip(ball.y, wm::PitchInfo.W2) - p.y);
  return p;
}

TVector<float> Formation::GetOffensivePoint(const TVector<float>& ball) { return GetOffensivePoint(ball, Agent::MyNumber); }
TVector<float> Formation::GetDefensivePoint(const TVector<float>& ball) { return GetDefensivePoint(ball, Agent::MyNumber); }

TVector<float> Formation::GetoposWithoutOffside(const TVector<float>& ball, int n) {
  if (IsBackRole(wm::GetPlayer(n).rolename)) return NetPoint(FMOffense, true, ball, n);
  return wm::formationset.GetStrategicPosition(SBP_OFFENSIVE, ball, n);
}

// Differs from GetDefensivePoint in more than the cap: backs get no sideways pull, and central
// midfielders take the strategic position instead of the network's.
TVector<float> Formation::GetdposWithoutOffside(const TVector<float>& ball, int n) {
  if (IsBackRole(wm::GetPlayer(n).rolename)) return NetPoint(FMDefense, false, ball, n);
  return wm::formationset.GetStrategicPosition(SBP_DEFENSIVE, ball, n);
}

// Works from the expected ball position at the next control, not the present one.
TVector<float> Formation::GetFormationPoint(int n) {
  const TVector<float> ball = wm::situation.NextControlBallPos();
  return wm::situation.AttackMode ? GetOffensivePoint(ball, n) : GetDefensivePoint(ball, n);
}

TVector<float> Formation::GetFormationPoint() { return GetFormationPoint(Agent::MyNumber); }

bool Formation::GetGeneralPoint(const TVector<float>& ball, int n, TVector<float>& out) {
  const int goalie = wm::FieldInfo.our_goalie;
  // Only a known goalkeeper's number names him (an unknown one is -1).
  if (n > 0 && goalie >= 1 && goalie <= 11 && n % 11 == goalie % 11) {
    out = GoalieGeneralPoint(-1.0f);
    return true;
  }
  if (n < 1 || n > 11) return false;
  // Midway between the defensive and offensive points, which makes it independent of AttackMode.
  // When the query returns false, out is left untouched.
  out = (GetdposWithoutOffside(ball, n) + GetoposWithoutOffside(ball, n)) * 0.5f;
  return true;
}

// ---- the opponents' points ----------------------------------------------------------

bool OppFormation::InitFormation(int n, const char* text) {
  if (n < 0 || n >= SLOTS || text == nullptr || *text == '\0') {
    my_error("Parse Formation Error!");
    return false;
  }
  // A failed restore also clears the flag of a slot that was loaded before, so its network is no
  // longer queried. Rejected arguments leave the flag alone.
  loaded[n] = nets[n].RestoreNetFromString(text);
  return loaded[n];
}

bool OppFormation::GetGeneralPoint(const TVector<float>& ball, int n, TVector<float>& out) {
  if (!Player::IsUniformNo(n)) return false;
  const int goalie = wm::FieldInfo.their_goalie;
  // The remainder lets 1-11 and 12-22 name the same opponent: 1 and 12 both give 1, 11 and 22 both
  // give 0. The goalkeeper needs no loaded network.
  if (goalie >= 1 && goalie <= 11 && n % 11 == goalie % 11) {
    out = GoalieGeneralPoint(1.0f);
    return true;
  }
  const int slot = (n - 1) % 11;
  if (!loaded[slot]) return false;
  // The same scales of 60 and 40 apply to input and output: a ball at (30, -20) enters as (0.5,
  // -0.5), and an output of 0.4 in x means 24.
  const double in[2] = {ball.x / 60.0, ball.y / 40.0};
  double o[2] = {0.0, 0.0};
  nets[slot].SimulateNet(in, 2, o, 2);
  out = TVector<float>(60.0f * static_cast<float>(o[0]), 40.0f * static_cast<float>(o[1]));
  return true;
}

bool GeneralPointOfPlayer(int player, const TVector<float>& ball, TVector<float>& out) {
  if (player >= 1 && player <= 11) return wm::formation.GetGeneralPoint(ball, player, out);
  // Every number outside 1-11 comes here, and the opponents' query does the rejecting.
  return wm::oppformation.GetGeneralPoint(ball, player, out);
}
