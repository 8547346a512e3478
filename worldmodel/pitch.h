// The fixed geometry of the field in the own team's frame: regions, goals, field lines,
// and the landmark and line objects that receive the sightings of the see parser.
#ifndef WORLDMODEL_PITCH_H
#define WORLDMODEL_PITCH_H

#include "perception/parsevisual.h"
#include "runtime/geometry.h"
#include "worldmodel/objects.h"

class Pitch {
 public:
  Pitch() = default;
  virtual ~Pitch() = default;

  // Builds everything from the server parameters; on the right side every landmark is
  // negated and every line direction turned by 180 degrees.
  void Initialize(bool right_side);
  void TimeShift();

  Rect pitch_area, flag_area, top_half, bottom_half, their_half, our_half;
  Rect back_zone, front_zone, middle_zone;
  Rect back_top, back_centre, back_bottom;
  Rect middle_top, middle_centre, middle_bottom;
  Rect front_top, front_centre, front_bottom;
  Rect our_penalty_area, their_penalty_area, shoot_box;
  Rect our_penalty_bottom_strip, our_penalty_top_strip;
  Rect our_goal_area, their_goal_area, our_catch_area;
  Rect pitch_grown, pitch_shrunk;

  TVector<float> ourgoal, ourgoal_top, ourgoal_bottom;
  TVector<float> theirgoal, theirgoal_top, theirgoal_bottom;

  Line our_goal_line, their_goal_line, top_line, bottom_line;

  // Where the ball is placed for the own goal kick: the front corners of the own goal
  // area.
  TVector<float> our_goalkick_spot_top, our_goalkick_spot_bottom;

  Object Markers[NUM_MARKERS];
  Object Lines[5];

  float diagonal = 125.1f;  // the pitch diagonal, computed by GetOptions
  float L2 = 0.0f, W2 = 0.0f;
  float X1 = 0.0f, X0 = 0.0f, Y0 = 0.0f, Y1 = 0.0f;
  float margin = 5.0f;
};

#endif
