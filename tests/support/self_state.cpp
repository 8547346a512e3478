#include "support/self_state.h"

#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

namespace testsupport {

void ResetSelf() {
  MySelf& s = wm::Self;
  s.SetDefaultType();
  s.stamina = ServerParam::stamina_max;
  s.effort = 1.0f;
  s.bodyfacing = 0.0f;
  s.neckangle = 0.0f;
  s.speed = 0.0f;
  s.vel = TVector<float>();
  s.vel_dir = 0.0f;
  s.pos = TVector<float>();
  s.ViewChangeTime = -1;
}

}  // namespace testsupport
