/*
 * Supplies fixed estimator parameters and resets the global world, agent and skill state that
 * interception tests share.
 */
#include "support/default_intercept.h"

#include <string>

#include "decision/agent.h"
#include "skills/interception.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "worldmodel/worldmodel.h"

namespace testsupport {

Intercept_util DefaultUtil() {
  Intercept_util u;
  u.dash_rate = 0.006f;
  u.max_dash_effect = 0.6f;
  u.speed_max = 1.0f;
  u.kickable_area = 1.085f;
  u.reliable_area = 1.0f;
  u.collide_area = 0.455f;
  return u;
}

bool ResetInterceptionScene() {
  Interception& it = Skill::interception;
  wm::SetCurrentCycle(1000000);  // a long gap ends every chase left over
  it.it_schemes.Update();
  // The clock goes back only after the schemes were updated at the distant cycle; the rest of the
  // scene is then set up at 100.
  wm::SetCurrentCycle(100);
  ResetSelf();
  wm::PitchInfo.Initialize(false);
  Agent::MyNumber = 9;
  Agent::mediator.ResetBuffer();
  Skill::action.PreProcess();
  // A failed load doesn't cut the set-up short; it shows only in the result.
  const bool restored = it.ctrl_net.RestoreNet((std::string(SOURCE_DIR) + "/data/CBweight").c_str());
  wm::ball.conf = 1.0f;
  wm::ball.vel_conf = 1.0f;
  wm::ball.lost = false;
  wm::situation.BallFree = true;
  return restored;
}

}  // namespace testsupport
