/*
 * Writes the global agent, ball and unknown-player records directly, setting the derived fields
 * along with the basic ones. PlaceBall and PlaceAnonymous measure from wm::Self, so the agent's
 * state has to be set before them.
 */
#include "support/self_state.h"

#include "runtime/serverparam.h"
#include "perception/parsevisual.h"
#include "servermodel/model.h"
#include "worldmodel/unknownplayer.h"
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

Player* PlaceAnonymous(UnknownPlayerList& list, const TVector<float>& pos) {
  VisualUnkPlayer seen;
  seen.dist = (pos - wm::Self.pos).mod();
  seen.time = wm::CurrentCycle();
  if (!list.EnList(seen)) return nullptr;
  // Takes the last entry as the one EnList has just added, then overwrites the position with the
  // exact one.
  Player& p = list.Item(list.count - 1);
  p.pos = pos;
  p.conf = 1.0f;
  p.pos_time = p.last_seen_time = wm::CurrentCycle();
  return &p;
}

void PlaceBall(float rel_x, float rel_y, float vel_x, float vel_y) {
  Ball& b = wm::ball;
  // The offset is along the field's axes, not turned by the body: (3, 4) gives distance 5
  // whichever way the agent faces.
  const TVector<float> rel(rel_x, rel_y);
  b.pos = wm::Self.pos + rel;
  b.rel_pos = rel;
  b.vel = TVector<float>(vel_x, vel_y);
  b.speed = b.vel.mod();
  b.vel_dir = b.vel.Angle();
  b.conf = 1.0f;
  b.vel_conf = 1.0f;
  b.distance = rel.mod();
  b.global_dir = rel.Angle();
  b.kickable = b.distance <= wm::Self.kickable_area;
  b.last_seen_time = wm::CurrentCycle();
}

// Effort and ViewChangeTime keep their values, and the ball's relative fields are not worked out
// again.
void SenseSelf(const servermodel::Player& p) {
  MySelf& s = wm::Self;
  s.pos = TVector<float>(static_cast<float>(p.pos.x), static_cast<float>(p.pos.y));
  s.vel = TVector<float>(static_cast<float>(p.vel.x), static_cast<float>(p.vel.y));
  s.speed = s.vel.mod();
  s.vel_dir = s.vel.Angle();
  s.bodyfacing = NormalizeAngle(static_cast<float>(p.body_deg()));
  s.neckangle = static_cast<float>(p.neck_deg());
  s.stamina = static_cast<float>(p.stamina);
}

}  // namespace testsupport
