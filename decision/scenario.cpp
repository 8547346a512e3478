/*
 * Keeps the own offside line by cycle and finds the outermost opponents on either side of the
 * pitch. getMyOffsideLine fills the ring cell of the current cycle on its first call; getTime
 * calls it before searching, so the current line is already among those compared. The two opponent
 * searches do not touch the ring.
 */
#include "decision/scenario.h"

#include <algorithm>
#include <cmath>

#include "worldmodel/worldmodel.h"

Scenario::Scenario() = default;

float Scenario::getMyOffsideLine() {
  const int t = wm::situation.CurrentTime;
  Cell& cell = line_[Slot(t)];
  // Cycles 100 apart share a cell (250 and 350 both give slot 50), so the stamp decides whether
  // the value is current.
  if (cell.cycle == t) return cell.value;

  // The rearmost own field player, never above the halfway line.
  float m = 0.0f;
  for (int n = 1; n <= 11; ++n) {
    if (n == wm::FieldInfo.our_goalie) continue;
    const Player& p = wm::MyPlayer(n);
    if (p.known && p.pos_valid()) m = std::min(m, p.pos.x);
  }
  // The ball, or where it will be controlled when it runs free.
  float f = wm::ball.pos.x;
  if (wm::situation.BallFree && wm::ball.pos_valid() && wm::ball.known)
    f = std::min(f, wm::situation.NextControlBallPos().x);

  // An own set play leaves the ball out: with the rearmost player at -20 and the ball at -30, the
  // line is -20 there and -30 otherwise.
  const float line = wm::situation.gamestate == GS_Our_Set_Play ? m : std::min(m, f);
  cell.value = line;
  cell.cycle = t;
  return line;
}

int Scenario::getTime(float x) {
  getMyOffsideLine();
  int latest = -1000;
  for (const Cell& c : line_)
    if (c.cycle != -1000 && std::fabs(c.value - x) <= 1.0f) latest = std::max(latest, c.cycle);
  return latest == -1000 ? wm::situation.CurrentTime : latest;
}

int Scenario::getTime() { return getTime(getMyOffsideLine()); }

TVector<float> Scenario::posLOpp(int count) {
  TVector<float> best;
  for (int i = 0; i < count && i < 11; ++i) {
    const Player& p = wm::TheirTeam[i];
    if (p.pos_valid() && p.pos.y < 0.0f && p.pos.y < best.y) best = p.pos;
  }
  return best;
}

TVector<float> Scenario::posROpp(int count) {
  TVector<float> best;
  for (int i = 0; i < count && i < 11; ++i) {
    const Player& p = wm::TheirTeam[i];
    if (p.pos_valid() && p.pos.y > 0.0f && p.pos.y > best.y) best = p.pos;
  }
  return best;
}
