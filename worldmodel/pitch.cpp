/*
 * Lays out the field from the server parameters: areas, goal points, boundary lines, landmarks and
 * field lines. Areas and goal points use the team's own frame, with our goal at -x and the top
 * side at -y, whichever side is played. Landmarks and line directions are given in the server's
 * frame and receive right_side so that they end up in the same frame. The sizes are copied, so the
 * parameters must be loaded before Initialize runs.
 */
#include "worldmodel/pitch.h"

#include "runtime/clientparam.h"
#include "runtime/serverparam.h"

void Pitch::Initialize(bool right_side) {
  L2 = ServerParam::pitch_length / 2.0f;
  W2 = ServerParam::pitch_width / 2.0f;
  const float PAL = ServerParam::penalty_area_length;
  const float PAW = ServerParam::penalty_area_width;
  const float GAL = ServerParam::goal_area_length;
  const float GAW = ServerParam::goal_area_width;
  const float GW = ServerParam::goal_width;
  const float m = margin;
  const float e = ClientParam::out_of_pitch_error;
  // These cuts split the pitch into three bands each way, giving the nine zones below. At 105 by
  // 68 they fall at x = -14.96 and 25.2 and y = -12.0 and 12.0.
  X0 = -0.285f * L2;
  X1 = 0.48f * L2;
  Y0 = -0.353f * W2;
  Y1 = 0.353f * W2;
  // The diagonal is left as it is: the options step computes it from the pitch size.

  pitch_area = Rect(-L2, L2, -W2, W2);
  flag_area = Rect(-L2 - m, L2 + m, -W2 - m, W2 + m);
  top_half = Rect(-L2, L2, -W2, 0);
  bottom_half = Rect(-L2, L2, 0, W2);
  their_half = Rect(0, L2, -W2, W2);
  our_half = Rect(-L2, 0, -W2, W2);
  back_zone = Rect(-L2, X0, -W2, W2);
  front_zone = Rect(X1, L2, -W2, W2);
  middle_zone = Rect(X0, X1, -W2, W2);
  back_top = Rect(-L2, X0, -W2, Y0);
  back_centre = Rect(-L2, X0, Y0, Y1);
  back_bottom = Rect(-L2, X0, Y1, W2);
  middle_top = Rect(X0, X1, -W2, Y0);
  middle_centre = Rect(X0, X1, Y0, Y1);
  middle_bottom = Rect(X0, X1, Y1, W2);
  front_top = Rect(X1, L2, -W2, Y0);
  front_centre = Rect(X1, L2, Y0, Y1);
  front_bottom = Rect(X1, L2, Y1, W2);
  our_penalty_area = Rect(-L2, -L2 + PAL, -PAW / 2, PAW / 2);
  their_penalty_area = Rect(L2 - PAL, L2, -PAW / 2, PAW / 2);
  // Midway in size between goal area and penalty area: depths 5.5 and 16.5 give 11, widths 18.32
  // and 40.32 give a half-width of 14.66.
  shoot_box = Rect(L2 - (PAL + GAL) / 2, L2, -(PAW + GAW) / 4, (PAW + GAW) / 4);
  // The strips have a positive height only while the penalty area is wider than half the pitch, as
  // with 40.32 against 34.
  our_penalty_bottom_strip = Rect(-L2, -L2 + PAL, W2 / 2, PAW / 2);
  our_penalty_top_strip = Rect(-L2, -L2 + PAL, -PAW / 2, -W2 / 2);
  our_goal_area = Rect(-L2, -L2 + GAL, -GAW / 2, GAW / 2);
  their_goal_area = Rect(L2 - GAL, L2, -GAW / 2, GAW / 2);
  our_catch_area = Rect(-L2, -L2 + GAL - ServerParam::catch_area_l / 2, -GAW / 2, GAW / 2);
  pitch_grown = Rect(-L2 - e, L2 + e, -W2 - e, W2 + e);
  pitch_shrunk = Rect(-L2 + e, L2 - e, -W2 + e, W2 - e);

  ourgoal = TVector<float>(-L2, 0);
  ourgoal_top = TVector<float>(-L2, -GW / 2);
  ourgoal_bottom = TVector<float>(-L2, GW / 2);
  theirgoal = TVector<float>(L2, 0);
  theirgoal_top = TVector<float>(L2, -GW / 2);
  theirgoal_bottom = TVector<float>(L2, GW / 2);
  our_goalkick_spot_top = TVector<float>(-L2 + GAL, -GAW / 2);
  our_goalkick_spot_bottom = TVector<float>(-L2 + GAL, GAW / 2);

  // The coefficients are a, b, c of ax + by + c = 0, so the constant has the opposite sign to the
  // coordinate: x + L2 = 0 is x = -L2.
  our_goal_line = Line(1, 0, L2);
  their_goal_line = Line(1, 0, -L2);
  top_line = Line(0, 1, W2);
  bottom_line = Line(0, 1, -W2);

  // Landmarks in the server's frame (its left side at -x), mirrored for the right side.
  auto place = [&](int index, float x, float y) {
    Markers[index].set_pos(x, y, right_side);
    Markers[index].SetObjType(OBJ_Marker);
  };
  place(Goal_L, -L2, 0);
  place(Goal_R, L2, 0);
  place(Flag_C, 0, 0);
  place(Flag_CT, 0, -W2);
  place(Flag_CB, 0, W2);
  place(Flag_LT, -L2, -W2);
  place(Flag_LB, -L2, W2);
  place(Flag_RT, L2, -W2);
  place(Flag_RB, L2, W2);
  place(Flag_PLT, -L2 + PAL, -PAW / 2);
  place(Flag_PLC, -L2 + PAL, 0);
  place(Flag_PLB, -L2 + PAL, PAW / 2);
  place(Flag_PRT, L2 - PAL, -PAW / 2);
  place(Flag_PRC, L2 - PAL, 0);
  place(Flag_PRB, L2 - PAL, PAW / 2);
  place(Flag_GLT, -L2, -GW / 2);
  place(Flag_GLB, -L2, GW / 2);
  place(Flag_GRT, L2, -GW / 2);
  place(Flag_GRB, L2, GW / 2);
  // The index arithmetic needs the flag enumerators to be consecutive in order of rising x, from
  // -50 at i = 0 to 50 at i = 10. The spacing does not scale with the pitch.
  for (int i = 0; i < 11; ++i) {
    const float x = -50.0f + 10.0f * i;
    place(Flag_TL50 + i, x, -W2 - m);
    place(Flag_BL50 + i, x, W2 + m);
  }
  for (int i = 0; i < 7; ++i) {
    const float y = -30.0f + 10.0f * i;
    place(Flag_LT30 + i, -L2 - m, y);
    place(Flag_RT30 + i, L2 + m, y);
  }

  const float directions[4] = {270.0f, 90.0f, 0.0f, 180.0f};
  for (int i = 0; i < 4; ++i) {
    Lines[i].set_global_angle(directions[i], right_side);
    Lines[i].SetObjType(OBJ_Line);
  }
  // The fifth line gets a type but no direction, so its global angle carries no information from
  // here.
  Lines[4].SetObjType(OBJ_Line);
}

// Sighting records are stamped with cycles, so they have to shift together with other cycle
// counters such as GlobalPosFilter::filter_time, or lookups would hit the wrong cycle.
void Pitch::TimeShift() {
  for (auto& m : Markers) m.TimeShift();
  for (auto& l : Lines) l.TimeShift();
}
