// Messages of the team's online coach, made for the tests (the project has no coach
// program): the free-form announcement and the define blocks, in the forms the hear
// parser reads, as the server delivers them in a hear message.
#ifndef TESTS_SUPPORT_COACHMSG_H
#define TESTS_SUPPORT_COACHMSG_H

#include <string>
#include <utility>
#include <vector>

#include "runtime/geometry.h"

namespace testsupport {

struct CoachAnnouncement {
  int cycle = 0;  // the cycle the announcement describes
  TVector<float> teammates[11];
  TVector<float> opponents[11];
  TVector<float> ball, ball_vel;
  int their_goalie = 0;  // 0 unknown
  // The recommended points with their happen-times; count_override >= 0 writes that
  // count character instead of the number of points.
  std::vector<std::pair<TVector<float>, int>> points;
  int count_override = -1;
};

// The two characters of a value in [-R, R].
std::string CoachValue(float value, float R);
// The quoted text of the announcement (without quotes).
std::string FreeformText(const CoachAnnouncement& a);
// The hear message text after the cycle, as Parse_Sound takes it:
// " online_coach_left (freeform \"...\")" for side 'l'.
std::string CoachHear(char side, const std::string& clang);
std::string Freeform(const CoachAnnouncement& a);
// A define of player types: the opponents' goalkeeper (0 none) and (number, type) pairs.
std::string DefinePlayerTypes(int goalie, const std::vector<std::pair<int, int>>& types);
// A define of one opponent's formation network (index 0-10) with its weight text.
std::string DefineFormation(int index, const std::string& weights);

}  // namespace testsupport

#endif
