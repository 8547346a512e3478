/*
 * Turns opponent positions and field sensitivities into the figures that weigh the holder's
 * options. SetCenter fixes the reference spot and its gradients, and the relative sensitivities
 * are meaningful only after it. Open degree and obstruction share Measure, which enters one arc
 * per opponent into a ring and reads the total; each ring is a member that the next measure of its
 * kind refills. GetDanger works from opponent counts alone.
 */
#include "decision/bh_character.h"

#include <algorithm>
#include <cmath>

#include "runtime/smp_func.h"
#include "worldmodel/worldmodel.h"

namespace {

// The cubic through four points, built once.
The3rdCurve Cubic(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
  The3rdCurve c;
  c.Interpolation(x0, y0, x1, y1, x2, y2, x3, y3);
  return c;
}

const The3rdCurve& GenScaleCurve() {
  static const The3rdCurve c = Cubic(0.0f, 0.5f, 0.17f, 0.4f, 0.5f, 0.15f, 1.0f, 0.05f);
  return c;
}

const The3rdCurve& ObstructCurve() {
  static const The3rdCurve c = Cubic(0.0f, 0.0f, 0.2f, 0.1f, 0.8f, 0.9f, 1.0f, 1.0f);
  return c;
}

TVector<float> AroundCenter(const TVector<float>& center, float direction) {
  return center + Polar2Vector(10.0f, direction);
}

}  // namespace

// ---- FieldRelativity ------------------------------------------------------------------

void FieldRelativity::SetCenter(const TVector<float>& position, float offsens, float defsens) {
  Center = position;
  CenterOffSens = offsens;
  CenterDefSens = defsens;
  // Comes last because it samples around Center and compares with both stored sensitivities.
  Cal_Grad();
}

void FieldRelativity::Cal_Grad() {
  // The small floor keeps the relative maps from dividing by zero where no sampled point beats the
  // centre.
  OffGrad = DefGrad = 0.001f;
  const float gd = wm::ball.dir_to_theirgoal;
  for (int i = -3; i <= 2; ++i) {
    const TVector<float> p = AroundCenter(Center, gd + 30.0f * i);
    OffGrad = std::max(OffGrad, wm::FieldInfo.GetOffensiveSensitivity(p) - CenterOffSens);
    DefGrad = std::max(DefGrad, CenterDefSens - wm::FieldInfo.GetDefensiveSensitivity(p));
  }
}

float FieldRelativity::Relative_Offensive_Sensitivity(float value) const {
  // With a centre of 0.4 and a gradient of 0.2, a value of 0.5 maps to 0.75 and 0.2 maps to 0.
  // Nothing is clamped, so results outside 0 to 1 are possible.
  return (value - CenterOffSens) * 0.5f / OffGrad + 0.5f;
}

float FieldRelativity::Relative_Defensive_Sensitivity(float value) const {
  return (CenterDefSens - value) * 0.5f / DefGrad + 0.5f;
}

float FieldRelativity::Get_Relative_Offensive_Sensitivity(const TVector<float>& point) {
  return Relative_Offensive_Sensitivity(wm::FieldInfo.GetOffensiveSensitivity(point));
}

float FieldRelativity::Get_Relative_Defensive_Sensitivity(const TVector<float>& point) {
  return Relative_Defensive_Sensitivity(wm::FieldInfo.GetDefensiveSensitivity(point));
}

float FieldRelativity::Get_Relative_Offensive_Sensitivity(float direction) {
  // Cal_Grad samples at this same distance, so a direction is judged on the scale of the
  // gradients.
  return Get_Relative_Offensive_Sensitivity(AroundCenter(Center, direction));
}

float FieldRelativity::Get_Relative_Defensive_Sensitivity(float direction) {
  return Get_Relative_Defensive_Sensitivity(AroundCenter(Center, direction));
}

// ---- the rings -----------------------------------------------------------------------

float GetAngleRange(float r) {
  if (r < 1.0f) return 150.0f;
  if (r > 5.0f) return 90.0f;
  return 150.0f - 15.0f * (r - 1.0f);
}

float Openextend::Getweight(float r) {
  if (r <= 6.0f) return std::min(1.0f, 0.5f + 0.1f * (6.0f - r));
  return std::max(0.0f, 0.5f - (r - 6.0f) * 0.2f / 3.0f);
}

float Offense_obstruct::Getweight(float r, float phi) {
  // Halving the angle lets the reach shrink steadily from 15 m at 0 degrees over about 12 m at 90
  // to 5 m at 180.
  const float reach = 10.0f * CosDeg(std::fabs(NormalizeAngle(phi)) / 2.0f) + 5.0f;
  if (r > reach) return 0.0f;
  // The ratio stays within the curve's range of 0 to 1 here. The weight runs from 1 at r = 0 to
  // 0.1 at the edge of the reach.
  return 0.1f + 0.9f * (1.0f - ObstructCurve().GetOutput(r / reach, false));
}

float Offense_obstruct::Getgenscale(float x) {
  return GenScaleCurve().GetOutput(std::fabs(NormalizeAngle(x)) / 180.0f, false);
}

// A 36 degree unit centred on the goal direction gives 0.1 * 0.5 = 0.05, one facing straight away
// 0.1 * 0.05 = 0.005.
float Offense_obstruct::Getscale(float from, float to) const {
  // The deviation of the unit's middle from the goal direction decides how much the
  // unit counts. The deviation is taken from the whole goal direction gd, not from gd/2:
  // halving it would measure a unit pointing straight at the goal as gd/2 off it (and a
  // unit pointing half-way as dead on), so the weighing would favour the wrong units
  // whenever the goal is not straight ahead along +x.
  return (to - from) / 360.0f * Getgenscale((from + to) / 2.0f - goal_dir);
}

// ---- BHCharacter ----------------------------------------------------------------------

template <class Weight>
float BHCharacter::Measure(WeightedRing& ring, bool aroundme, const TVector<float>& point, Weight weight) {
  ring.Reset();
  const Field& field = wm::FieldInfo;
  for (int i = 0; i < field.num_opponents; ++i) {
    const Player& p = field.TheirPlayer_Close2Me(i);
    float r, phi;
    // The agent's own case takes the stored polar values and ignores point, so its callers pass a
    // default vector.
    if (aroundme) {
      r = p.distance;
      phi = p.global_dir;
    } else {
      const TVector<float> rel = p.pos - point;
      r = rel.mod();
      phi = rel.Angle();
    }
    ring.Insert(phi, GetAngleRange(r), weight(r, phi));
  }
  return ring.GetTotalWeight();
}

float BHCharacter::Cal_OpenD_Aroundme() {
  return Measure(Openness, true, TVector<float>(), [](float r, float) { return Openextend::Getweight(r); });
}

float BHCharacter::Cal_OpenD_Around(const TVector<float>& point) {
  return Measure(Openness, false, point, [](float r, float) { return Openextend::Getweight(r); });
}

float BHCharacter::Cal_DefD_Aroundme() {
  // Has to be set before measuring, since Getscale reads it.
  Obstruct.goal_dir = wm::ball.dir_to_theirgoal;
  return Measure(Obstruct, true, TVector<float>(), Offense_obstruct::Getweight);
}

float BHCharacter::Cal_DefD_Around(const TVector<float>& point) {
  Obstruct.goal_dir = wm::ball.dir_to_theirgoal;
  return Measure(Obstruct, false, point, Offense_obstruct::Getweight);
}

float BHCharacter::GetDanger() {
  const Field& field = wm::FieldInfo;
  const TVector<float> ball = wm::ball.pos;
  const int a = field.NumOpponentsWithin(3.0f, ball);
  const int b = field.NumOpponentsWithin(7.0f, ball);
  const int c = field.NumOpponentsWithin(10.0f, ball);
  // Subtracting the inner counts makes each opponent count once. None within 3 m, two within 7 m
  // and three within 10 m give 0.6 + 0.1 = 0.7.
  return std::min(1.0f, std::min(1.0f, 0.6f * a) + std::min(0.8f, 0.3f * (b - a)) + std::min(0.5f, 0.1f * (c - b)));
}

float BHCharacter::GetDanger(const TVector<float>& point, float a, float b) {
  const Field& field = wm::FieldInfo;
  const int inner = field.NumOpponentsWithin(5.0f + 0.9f * a, point);
  const int middle = field.NumOpponentsWithin(8.0f + 0.9f * a, point) - inner;
  const int outer = field.NumOpponentsWithin(12.0f + 0.9f * a, point) - inner - middle;
  float t1 = std::min(1.0f, 0.6f * inner);
  float t2 = std::min(0.8f, 0.3f * middle);
  float t3 = std::min(0.5f, 0.1f * outer);
  // A difference under 10 picks one ring and gives it at least one opponent's share, even when it
  // is empty: a difference of 3 with nobody near yields 0.6.
  const float d = b - a;
  if (d < 4.0f) {
    if (inner < 2) t1 = 0.6f;
  } else if (d < 7.0f) {
    if (middle < 2) t2 = 0.3f;
  } else if (d < 10.0f) {
    if (outer <= 1) t3 = 0.1f;
  }
  return std::min(1.0f, t1 + t2 + t3);
}
