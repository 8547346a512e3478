#include "tools/gamelog/chase.h"

#include <algorithm>
#include <cmath>

namespace gamelog {

namespace {

// Exact degree conversions in double precision: the figures are whole cycles decided by
// distances near the reach, where the program's single-precision helpers
// (runtime/geometry.h) would round differently.
constexpr double kPi = 3.14159265358979323846;
double Degrees(double radians) { return radians * 180.0 / kPi; }
double Radians(double degrees) { return degrees * kPi / 180.0; }

struct Mover {
  Vec pos;
  Vec vel;
  double body;
};

// One cycle towards the target: a turn or a forward dash, then the move.
void Step(Mover& m, const Vec& target, const PlayerType& type, const ServerParams& server, double reach) {
  const Vec to = target - m.pos;
  const double dist = to.mod();
  const double diff = NormalizeDegrees(Degrees(std::atan2(to.y, to.x)) - m.body);
  if (dist > reach && std::fabs(diff) > Degrees(std::asin(reach / dist))) {
    const double max_turn = server.maxmoment / (1.0 + type.inertia_moment * m.vel.mod());
    m.body = NormalizeDegrees(m.body + std::clamp(diff, -max_turn, max_turn));
  } else {
    const double accel = 100.0 * type.dash_power_rate * type.effort_max;
    const Vec forward(std::cos(Radians(m.body)), std::sin(Radians(m.body)));
    double best = 0;
    Vec best_vel;
    for (int power = 0; power <= 100; power += 10) {
      Vec vel = m.vel + forward * (accel * power / 100.0);
      const double speed = vel.mod();
      if (speed > type.player_speed_max) vel *= type.player_speed_max / speed;
      const double left = (to - vel).mod();
      // Ties go to the smaller power.
      if (power == 0 || left < best - 1e-9) {
        best = left;
        best_vel = vel;
      }
    }
    m.vel = best_vel;
  }
  m.pos += m.vel;
  m.vel *= type.player_decay;
}

}  // namespace

std::vector<Vec> BallPath(const Ball& ball, double ball_decay, int cycles) {
  std::vector<Vec> path{ball.pos};
  Vec pos = ball.pos, vel = ball.vel;
  for (int i = 0; i < cycles; ++i) {
    pos += vel;
    vel *= ball_decay;
    path.push_back(pos);
  }
  return path;
}

int ChaseCycles(const Player& player, const PlayerType& type, const ServerParams& server,
                const std::vector<Vec>& path, bool goalie) {
  double reach = type.player_size + type.kickable_margin + server.ball_size;
  if (goalie) reach = std::max(reach, server.catchable_area_l);
  if (path.empty()) return kNeverReached;
  if ((path[0] - player.pos).mod() <= reach) return 0;
  int best = kNeverReached;
  const int targets = std::min<int>(kChaseTargets, static_cast<int>(path.size()) - 1);
  for (int n = 1; n <= targets; ++n) {
    Mover m{player.pos, player.vel, player.body};
    // Aiming at b_n, he can do better than the best so far only before it.
    for (int s = 1; s <= n && s < best; ++s) {
      Step(m, path[n], type, server, reach);
      if ((path[s] - m.pos).mod() <= reach) {
        best = s;
        break;
      }
    }
  }
  return best;
}

}  // namespace gamelog
