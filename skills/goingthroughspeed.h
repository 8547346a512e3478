// How fast a ball must be kicked along a straight path so that a player cannot reach it
// before it passes a point, and, conversely, when a player running at a constant speed
// meets a ball kicked at a given speed.
//
// Everything works in the frame of the ball's path: the ball starts at the origin and
// rolls along +x with initial speed v, losing the server's ball_decay per cycle, so
// after t cycles it has travelled B(t) = v (1 - decay^t) / (1 - decay). The player
// stands at p = (x, y), runs at max_speed from the start and controls the ball within
// kick_area of his body: after t cycles he covers the disc of radius
// max_speed * t + kick_area around p.
#ifndef SKILLS_GOINGTHROUGHSPEED_H
#define SKILLS_GOINGTHROUGHSPEED_H

#include "runtime/geometry.h"

class GT_speed_utils {
 public:
  // The parameters again from the server's values (after server_param has arrived).
  static void Initialize();
  // The player of the next solver calls: his control radius (at least 0.001) and speed.
  static void set_intercept_param(float area, float speed);
  static float Player_Intercept_Speed() { return max_speed; }
  static float Player_kickable_area() { return kick_area; }

  // The distance a ball of initial speed v travels in t cycles.
  static double BallTravel(double v, double t);
  // The initial speed with which the ball travels s in t cycles, at most infinite_speed
  // (also for t <= 0, which no finite speed achieves).
  static float SpeedForTravel(float s, float t);

  // The ball speed that brings the ball to the spot (s, 0) in the cycles the player
  // needs to get there (running at the server's player_speed_max), plus `extra`; a
  // player already within 0.7 m of the spot gives 0 cycles and infinite_speed.
  static float calc_spottingspeed(const TVector<float>& p, float s, float& cycles, float extra);
  static float calc_spottingspeed(const TVector<float>& p, float s, float extra);
  // The spot along the path where the spotting speed peaks: 100 for a player behind the
  // kick, 125.1 when the search does not settle.
  static float calc_peakpoint(const TVector<float>& p);
  // The least speed with which the ball passes the player on its way to s.
  static float calc_goingthroughspeed(const TVector<float>& p, float s);
  // The same for a path given as a ray in the field that ends at a line.
  static float calc_goingthroughspeed(Ray& ray, TVector<float> player, Line end);
  // The same against the opponents' goalkeeper; direction is the path's global direction.
  static float calc_goalie_spottingspeed(const TVector<float>& p, float s, float direction);
  static float calc_goalie_goingthroughspeed(const TVector<float>& p, float s, float direction);

  // The moments the player can meet a ball kicked at speed v, each as (B(t), t):
  // roots[0] the first contact of a player ahead of the ball (or the entry into a window
  // around the peak point), roots[1] the moment the ball escapes again, roots[2] the
  // moment the player catches the slowed ball for good. Gives the flags of the roots
  // found (bit i for roots[i]). With first_only, the search stops at a first contact and
  // slot 0 receives the earliest root found.
  static int calc_interception_solution(const TVector<float>& p, float v, TVector<float> roots[3],
                                        bool first_only);
  // The earliest root.
  static int calc_interception_solution(const TVector<float>& p, float v, TVector<float>& root);
  // The cycles of the earliest root.
  static float calc_closest_it_cycles(const TVector<float>& p, float v);
  // The index of the lowest root the flags name (0 when none).
  static int get_closest_it_index(int flags);

 protected:
  static float max_speed;
  static float kick_area;
  static double log_ball_decay;
};

#endif
