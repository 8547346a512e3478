// Shooting: the directions between the opponent goal posts in which a kicked ball beats
// the goalkeeper and the defenders to the goal line, with the least ball speed each
// needs, and the shot itself.
#ifndef SKILLS_SHOOT_H
#define SKILLS_SHOOT_H

#include "runtime/geometry.h"
#include "skills/command.h"
#include "skills/goingthroughspeed.h"

// One open shot direction.
struct ShootInfo {
  float angle = 0.0f;      // global, degrees
  float speed = 0.0f;      // the least initial ball speed
  float unused = 0.0f;
  float post = 0.0f;       // nearness to a post, 0 to 1
  float avoidance = 0.0f;  // share of goalkeeper hypotheses that would stop it
};

class Shoot : public GT_speed_utils {
 public:
  static constexpr int kMaxInfos = 50;
  static constexpr int kMaxDefenders = 11;
  static constexpr int kMaxHypotheses = 3;

  // Shots from the ball's current position; true when a direction is open.
  bool SmartShoot();
  // The open-sector measure for a ball at another position, the goalkeeper moving for
  // `cycles`.
  float GuessShoot(const TVector<float>& position, float cycles);
  // The shot along an info.
  int shoot(const ShootInfo& info, Command& command);
  int lmshoot(const ShootInfo& info, Command& command) { return shoot(info, command); }

  void Initballpos(const TVector<float>& position, bool mirror);
  TVector<float> Supposegoalie(TVector<float> goalie, float radius, bool move) const;
  void Setgoalieradius(float radius);
  bool GetShootInfo(float angle);
  bool GetShootInfo();
  void AddShootInfo(float speed, float angle, float avoidance);
  // Scene set-up of the analysis: the goalkeeper and defenders relative to the ball.
  void SetGoalie(const TVector<float>& rel) {
    goalie_known = true;
    goalie_pos = rel;
  }
  void AddDefender(const TVector<float>& rel) {
    if (num_defenders < kMaxDefenders) defenders[num_defenders++] = rel;
  }

  float total = 0.0f;
  int num_infos = 0;
  ShootInfo infos[kMaxInfos];
  float post_dir[2] = {0.0f, 0.0f};  // the smaller first

 private:
  TVector<float> ball_pos;
  TVector<float> goalie_pos;
  bool goalie_known = false;
  TVector<float> defenders[kMaxDefenders];
  int num_defenders = 0;
  bool mirror = false;
  TVector<float> hypotheses[kMaxHypotheses];
  int num_hypotheses = 0;
};

#endif
