// Loads the team's formation the way the player does and prints, for every uniform
// number, its role, role type, role letters and home position; then, for a few ball
// positions, every player's points: the role-type grid's strategic positions (offensive
// / defensive) and the formation points the player runs to (Formation::GetOffensivePoint
// / GetDefensivePoint: the backs, and in defence the central midfielders, from the
// formation networks, the others from the grids capped at the offside line). Last, for
// each ball position, the team's shape at the formation points, as the match statistics
// measure it: the team length (rearmost to foremost field player) and how far the line of
// the four rearmost field players stands behind the ball.
//
// Usage: checkformation [formation file] [role-type file] [team option file]
//        (default data/formation.conf, data/roletypes.conf and data/team.conf; the option
//        file gives the networks' files and each role's attackness and leftness, with
//        paths relative to the working directory)
// The opponents are taken to play the same formation: the offside line is that of their
// field players standing at its defensive points for the ball seen from their side (and
// at least the ball's x and the half-way line).
// Exits 1 when a file or network cannot be read or a field role has no role type.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/clientparam.h"
#include "worldmodel/formationset.h"
#include "worldmodel/playertype.h"
#include "worldmodel/worldmodel.h"

namespace {

std::string Letters(const char* name, int role) {
  if (role == 1) return "goalkeeper";
  std::string s;
  auto add = [&s](bool on, const char* word) {
    if (!on) return;
    if (!s.empty()) s += ' ';
    s += word;
  };
  add(IsBackRole(name), "back");
  add(IsMidfielderRole(name), "midfielder");
  add(IsForwardRole(name), "forward");
  add(IsCentralRole(name), "central");
  add(IsLeftRole(name), "left");
  add(IsRightRole(name), "right");
  return s.empty() ? "-" : s;
}

struct Shape {
  float length = 0.0f;     // rearmost to foremost field player
  float back_line = 0.0f;  // ball x minus the mean x of the four rearmost field players
};

// The field players are every number but the goalkeeper's.
Shape ShapeOf(std::vector<float> xs, float ball_x) {
  Shape s;
  if (xs.size() < 4) return s;
  std::sort(xs.begin(), xs.end());
  s.length = xs.back() - xs.front();
  s.back_line = ball_x - (xs[0] + xs[1] + xs[2] + xs[3]) / 4.0f;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const char* formation = argc > 1 ? argv[1] : "data/formation.conf";
  const char* roletypes = argc > 2 ? argv[2] : "data/roletypes.conf";
  const char* options = argc > 3 ? argv[3] : "data/team.conf";
  const char* const option_args[] = {"checkformation", "-file", options};
  GetOptions(3, option_args);
  std::snprintf(ClientParam::formation_file, sizeof ClientParam::formation_file, "%s",
                formation);
  std::snprintf(ClientParam::playertype_file, sizeof ClientParam::playertype_file, "%s",
                roletypes);

  // The player's start-up as a left-side field player of no number: role types, the
  // formation that names them, every teammate's role and tendencies, the networks.
  wm::situation.MySide = 'l';
  wm::situation.TheirSide = 'r';
  ClientParam::Number = -1;
  wm::InitializeObjs();
  bool ok = wm::playertypelib.size() > 0 && wm::formationset.FormationName[0] != '\0';
  double probe_in[4] = {0, 0, 0.5, 0.5}, probe_out[2];
  ok = wm::formation.FMOffense.SimulateNet(probe_in, 4, probe_out, 2) && ok;
  ok = wm::formation.FMDefense.SimulateNet(probe_in, 4, probe_out, 2) && ok;
  const tFormation& f = wm::formationset;
  std::printf("formation \"%s\": %d role types loaded\n\n", f.FormationName,
              wm::playertypelib.size());

  std::printf("%-3s %-4s %-5s %-22s %s\n", "no", "role", "type", "letters", "home");
  int goalie = 0;
  for (int n = 1; n <= 11; ++n) {
    const int role = wm::rolemap.RoleOfNumber(n);
    const tPlayerType* type = f.GetPlayerType(n);
    const char* name = type ? type->name : "";
    if (!type) ok = false;
    if (role == 1) goalie = n;
    std::printf("%-3d %-4d %-5s %-22s (%.1f, %.1f)  attraction %d\n", n, role,
                type ? name : "none", Letters(name, role).c_str(), f.HomePos[role].x,
                f.HomePos[role].y, f.Activity[role].AttractionMode());
  }

  const TVector<float> balls[] = {{-36, -20}, {-36, 20}, {-24, 0}, {-12, 0}, {0, 0},
                                  {12, 0},    {24, -25}, {24, 0},  {36, 20}, {50, 0}};
  std::vector<std::string> shapes;
  int cycle = 0;
  for (const TVector<float>& ball : balls) {
    // The opponents play this formation too: their field players stand at its defensive
    // points for the ball seen from their side, which gives the offside line. A new cycle
    // for each step, so that the offside line is worked out afresh.
    const TVector<float> mirrored(-ball.x, -ball.y);
    for (Player& opp : wm::TheirTeam) opp.known = false;
    wm::situation.CurrentTime = ++cycle;
    wm::ball.pos = mirrored;
    TVector<float> their[12];
    for (int n = 1; n <= 11; ++n)
      if (n != goalie) their[n] = wm::formation.GetDefensivePoint(mirrored, n) * -1.0f;
    for (int n = 1; n <= 11; ++n) {
      Player& opp = wm::TheirTeam[n - 1];
      opp.known = n != goalie;
      opp.pos = their[n];
      opp.conf = 1.0f;
    }
    wm::situation.CurrentTime = ++cycle;
    wm::ball.pos = ball;
    std::printf("\nball (%.0f, %.0f), offside line %.1f: strategic offensive | defensive    formation "
                "offensive | defensive\n",
                ball.x, ball.y, wm::FieldInfo.GetOffsideLine());
    std::vector<float> off, def;
    for (int n = 1; n <= 11; ++n) {
      const tPlayerType* type = f.GetPlayerType(n);
      const TVector<float> so = f.GetStrategicPosition(SBP_OFFENSIVE, ball, n);
      const TVector<float> sd = f.GetStrategicPosition(SBP_DEFENSIVE, ball, n);
      const TVector<float> o = n == goalie ? so : wm::formation.GetOffensivePoint(ball, n);
      const TVector<float> d = n == goalie ? sd : wm::formation.GetDefensivePoint(ball, n);
      if (n != goalie) {
        off.push_back(o.x);
        def.push_back(d.x);
      }
      std::printf("  %2d %-4s (%6.1f, %6.1f) | (%6.1f, %6.1f)    (%6.1f, %6.1f) | (%6.1f, %6.1f)\n", n,
                  type ? type->name : "none", so.x, so.y, sd.x, sd.y, o.x, o.y, d.x, d.y);
    }
    const Shape so = ShapeOf(off, ball.x), sd = ShapeOf(def, ball.x);
    char line[200];
    std::snprintf(line, sizeof line,
                  "shape at ball (%.0f, %.0f): offence length %.1f back line %.1f | defence length %.1f "
                  "back line %.1f",
                  ball.x, ball.y, so.length, so.back_line, sd.length, sd.back_line);
    shapes.push_back(line);
  }
  std::printf("\nThe team's shape at the formation points (metres; the back line is the mean x of the "
              "four rearmost field players, given as its distance behind the ball):\n");
  for (const std::string& s : shapes) std::printf("%s\n", s.c_str());
  return ok ? 0 : 1;
}
