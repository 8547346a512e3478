// The ball holder's surroundings, measured for the ball-handling decision: how much a
// point or a direction improves the attack or the defence against the holder's own
// spot, how much of the circle around a spot the opponents cover (open degree), and how
// much they stand in the way toward the opponent goal (obstruction).
#ifndef DECISION_BH_CHARACTER_H
#define DECISION_BH_CHARACTER_H

#include "runtime/geometry.h"
#include "runtime/weightedring.h"

// Sensitivities relative to a centre: a point as good as the centre maps to 0.5, one as
// much better as the best point 10 m around the centre maps to 1.
class FieldRelativity {
 public:
  // Sets the centre and its sensitivities, then the gradients (Cal_Grad).
  void SetCenter(const TVector<float>& position, float offsens, float defsens);
  // The largest gain of offensive and drop of defensive sensitivity over six points
  // 10 m from the centre, spread by 30 degrees around the ball's direction to the
  // opponent goal; never below 0.001.
  void Cal_Grad();

  float Get_Relative_Offensive_Sensitivity(const TVector<float>& point);
  float Get_Relative_Defensive_Sensitivity(const TVector<float>& point);
  // The same at the point 10 m from the centre in the direction (degrees).
  float Get_Relative_Offensive_Sensitivity(float direction);
  float Get_Relative_Defensive_Sensitivity(float direction);
  // The maps applied to a sensitivity value.
  float Relative_Offensive_Sensitivity(float value) const;
  float Relative_Defensive_Sensitivity(float value) const;

  TVector<float> Center;
  float CenterOffSens = 0.0f;
  float CenterDefSens = 0.0f;
  float OffGrad = 0.001f;
  float DefGrad = 0.001f;
};

// The width (degrees) of the arc an opponent at distance r covers: 150 within 1 m, 90
// beyond 5 m, linear between.
float GetAngleRange(float r);

// Open degree: every unit counts by its share of the circle.
class Openextend : public WeightedRing {
 public:
  // 1 within 1 m, 0.5 at 6 m, 0 from 13.5 m.
  static float Getweight(float r);
  float Getscale(float from, float to) const override { return (to - from) / 360.0f; }
};

// Obstruction: an opponent counts within a reach of 15 m straight toward +x and 5 m
// straight back; arcs pointing away from the ball's direction to the goal count less.
class Offense_obstruct : public WeightedRing {
 public:
  // r the opponent's distance, phi his direction (degrees).
  static float Getweight(float r, float phi);
  // The cubic through (0, 0.5), (0.17, 0.4), (0.5, 0.15), (1, 0.05) of |x| / 180, x
  // normalised to [-180, 180).
  static float Getgenscale(float x);
  // The unit's share of the circle times Getgenscale of its middle's deviation from
  // goal_dir.
  float Getscale(float from, float to) const override;

  // The ball's direction to the opponent goal, taken at each measure.
  float goal_dir = 0.0f;
};

class BHCharacter : public FieldRelativity {
 public:
  // Open degree and obstruction at the agent (distances and directions as the world
  // model keeps them) or at a point.
  float Cal_OpenD_Aroundme();
  float Cal_OpenD_Around(const TVector<float>& point);
  float Cal_DefD_Aroundme();
  float Cal_DefD_Around(const TVector<float>& point);
  // Danger from the numbers of opponents near the ball, or near a point with the
  // circles widened by 0.9 a and the terms modified by b - a.
  float GetDanger();
  float GetDanger(const TVector<float>& point, float a, float b);

  float Pressure = 0.0f;
  Offense_obstruct Obstruct;
  Openextend Openness;

 private:
  template <class Weight>
  static float Measure(WeightedRing& ring, bool aroundme, const TVector<float>& point, Weight weight);
};

#endif
