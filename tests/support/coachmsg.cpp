/*
 * Writes online coach messages as the text a hear message carries. Freeform() wraps the packed
 * characters of FreeformText(), the two Define functions write plain define blocks, and
 * CoachHear() puts either kind behind the coach's name and side. Packed numbers go through
 * GetAnnonceChar(): two characters for a coordinate or velocity component, one for a cycle, time,
 * player number or count.
 */
#include "support/coachmsg.h"

#include <cmath>

#include "perception/bitaudio.h"

namespace testsupport {

std::string CoachValue(float value, float R) {
  const int n = AudioDatamap::DualByteMap(value, R);
  std::string s;
  // Low digit first: if n is 3 * kCoachCharCount + 5, the characters are those of 5 and then 3.
  s += AudioDatamap::GetAnnonceChar(n % AudioDatamap::kCoachCharCount);
  s += AudioDatamap::GetAnnonceChar(n / AudioDatamap::kCoachCharCount);
  return s;
}

namespace {

std::string Pos(const TVector<float>& p) {
  return CoachValue(p.x, AudioDatamap::kAnnounceRangeX) + CoachValue(p.y, AudioDatamap::kAnnounceRangeY);
}

}  // namespace

std::string FreeformText(const CoachAnnouncement& a) {
  std::string s;
  // Adding 72 keeps a negative cycle within 0-71: -1 becomes 71, and 150 becomes 6.
  s += AudioDatamap::GetAnnonceChar(((a.cycle % 72) + 72) % 72);
  for (const auto& p : a.teammates) s += Pos(p);
  for (const auto& p : a.opponents) s += Pos(p);
  s += Pos(a.ball);
  s += CoachValue(a.ball_vel.x, AudioDatamap::kAnnounceRangeVel) +
       CoachValue(a.ball_vel.y, AudioDatamap::kAnnounceRangeVel);
  s += AudioDatamap::GetAnnonceChar(a.their_goalie);
  // An override changes the count character alone; all the points are still written.
  const int count = a.count_override >= 0 ? a.count_override : static_cast<int>(a.points.size());
  s += AudioDatamap::GetAnnonceChar(count);
  for (const auto& point : a.points) {
    s += AudioDatamap::GetAnnonceChar(point.second);
    s += Pos(point.first);
  }
  return s;
}

std::string CoachHear(char side, const std::string& clang) {
  return std::string(" online_coach_") + (side == 'l' ? "left " : "right ") + clang + ")";
}

std::string Freeform(const CoachAnnouncement& a) { return "(freeform \"" + FreeformText(a) + "\")"; }

std::string DefinePlayerTypes(int goalie, const std::vector<std::pair<int, int>>& types) {
  std::string s = "(define \"HeteroTypes\"";
  if (goalie > 0) s += " (O " + std::to_string(goalie) + ")";
  for (const auto& t : types) s += " (" + std::to_string(t.first) + " " + std::to_string(t.second) + ")";
  return s + ")";
}

std::string DefineFormation(int index, const std::string& weights) {
  // The block opens with the name: the index stands 10 characters after its 'F', the
  // network text is the next quoted string.
  return "(define \"Formation " + std::to_string(index) + " (\"" + weights + "\"))";
}

}  // namespace testsupport
