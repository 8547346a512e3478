// Who could have reached a moving ball, and when: an exact chase from a picture of the
// game log. The ball runs its free path (position += velocity, velocity *= ball_decay).
// A player starts from his true position, velocity and body angle and, aiming at one
// point b_n of the ball's path, does one thing a cycle: while b_n lies outside
// asin(reach / distance) of his body he turns towards it (at most
// maxmoment / (1 + inertia_moment × speed)); else he dashes forward with the power of
// 0, 10, ..., 100 that brings him nearest b_n (acceleration power × dash_power_rate ×
// effort_max, speed capped at player_speed_max; no backward dash, the server ignores
// it). Then position += velocity, velocity *= player_decay. He reaches the ball in
// cycle s when it lies within player_size + kickable_margin + ball_size of him (a
// goalkeeper at least catchable_area_l). His figure is the least s over the points b_1
// to b_kChaseTargets, kNeverReached when none serves.
#ifndef TOOLS_GAMELOG_CHASE_H
#define TOOLS_GAMELOG_CHASE_H

#include <vector>

#include "tools/gamelog/gamelog.h"

namespace gamelog {

constexpr int kChaseTargets = 60;
constexpr int kNeverReached = 999;

// The ball's positions from now (index 0) over the next `cycles` cycles.
std::vector<Vec> BallPath(const Ball& ball, double ball_decay, int cycles);

// The cycles the player needs to reach the ball on its path (index 0 = now); 0 when it is
// within his reach already.
int ChaseCycles(const Player& player, const PlayerType& type, const ServerParams& server,
                const std::vector<Vec>& path, bool goalie);

}  // namespace gamelog

#endif
