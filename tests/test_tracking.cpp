// Tracking the world on the in-process server model: the agent's own position and
// facing, the ball, the other players, players seen without number.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "perception/perceptron.h"
#include "skills/skill.h"
#include "support/wm_scene.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

using servermodel::Config;
using servermodel::Vec;
using testsupport::WorldScene;

namespace {

double Dist(const TVector<float>& a, const Vec& b) { return std::hypot(a.x - b.x, a.y - b.y); }


Config Exact() {
  Config c;
  c.noise = false;
  c.seed = 7;
  return c;
}

}  // namespace

TEST(Debug, Roll) {
  WorldScene s(Exact(), 0, 0);
  s.model().place_player(s.me(), {-10, 0}, 0);
  s.model().place_ball({0, 0}, {1.0, 0.3});
  for (int k = 0; k < 15; ++k) {
    s.Cycle();
    const auto& t = s.Truth();
    const auto& me = s.TruthOf(s.me());
    std::printf("t=%d sight=%d self (%.2f %.2f) err %.3f face %.1f/%.1f ball err %.3f vel (%.3f %.3f)/(%.3f %.3f) conf %.2f\n",
                t.time, s.had_sight, wm::Self.pos.x, wm::Self.pos.y, Dist(wm::Self.pos, me.pos), wm::Self.bodyfacing,
                me.body_deg(), Dist(wm::ball.pos, t.ball.pos), wm::ball.vel.x, wm::ball.vel.y, t.ball.vel.x,
                t.ball.vel.y, wm::ball.conf);
  }
}
