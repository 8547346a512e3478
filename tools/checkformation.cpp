// Loads the formation and role-type files the way the player does and prints, for every
// uniform number, its role, role type, role letters and home position, then its
// strategic positions (offensive / defensive) for a few ball positions.
//
// Usage: checkformation [formation file] [role-type file]
//        (default data/formation.conf and data/roletypes.conf)
// Exits 1 when a file cannot be read or a field role has no role type.
#include <cstdio>
#include <string>

#include "runtime/clientparam.h"
#include "worldmodel/formationset.h"
#include "worldmodel/playertype.h"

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

}  // namespace

int main(int argc, char** argv) {
  const char* formation = argc > 1 ? argv[1] : "data/formation.conf";
  const char* roletypes = argc > 2 ? argv[2] : "data/roletypes.conf";
  std::snprintf(ClientParam::formation_file, sizeof ClientParam::formation_file, "%s",
                formation);
  std::snprintf(ClientParam::playertype_file, sizeof ClientParam::playertype_file, "%s",
                roletypes);

  // The start-up order of the player: role types first, then the formation that names
  // them.
  bool ok = wm::playertypelib.SetPlayerTypes();
  ok = wm::formationset.SetFormation(ClientParam::formation_file) && ok;
  const tFormation& f = wm::formationset;
  std::printf("formation \"%s\": %d role types loaded\n\n", f.FormationName,
              wm::playertypelib.size());

  std::printf("%-3s %-4s %-5s %-22s %s\n", "no", "role", "type", "letters", "home");
  for (int n = 1; n <= 11; ++n) {
    const int role = wm::rolemap.RoleOfNumber(n);
    const tPlayerType* type = f.GetPlayerType(n);
    const char* name = type ? type->name : "";
    if (!type) ok = false;
    std::printf("%-3d %-4d %-5s %-22s (%.1f, %.1f)  attraction %d\n", n, role,
                type ? name : "none", Letters(name, role).c_str(), f.HomePos[role].x,
                f.HomePos[role].y, f.Activity[role].AttractionMode());
  }

  const TVector<float> balls[] = {{0, 0},    {-36, -20}, {-36, 20}, {-12, 0},
                                  {24, -25}, {36, 20},   {50, 0}};
  for (const TVector<float>& ball : balls) {
    std::printf("\nball (%.0f, %.0f): offensive | defensive\n", ball.x, ball.y);
    for (int n = 1; n <= 11; ++n) {
      const tPlayerType* type = f.GetPlayerType(n);
      TVector<float> o = f.GetStrategicPosition(SBP_OFFENSIVE, ball, n);
      TVector<float> d = f.GetStrategicPosition(SBP_DEFENSIVE, ball, n);
      std::printf("  %2d %-4s (%6.1f, %6.1f) | (%6.1f, %6.1f)\n", n, type ? type->name : "none",
                  o.x, o.y, d.x, d.y);
    }
  }
  return ok ? 0 : 1;
}
