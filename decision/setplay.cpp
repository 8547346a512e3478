#include "decision/setplay.h"

#include <cmath>
#include <cstring>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/skill.h"
#include "worldmodel/formationset.h"
#include "worldmodel/worldmodel.h"

namespace {

bool Has(const char* name, const char* part) { return std::strstr(name, part) != nullptr; }

// The role-type name of a role ("" when it has none).
const char* RoleTypeName(int role) {
  if (role < 1 || role >= tFormation::ROLES) return "";
  const tPlayerType* type = wm::formationset.RoleType[role];
  return type != nullptr ? type->name : "";
}

// Gives a player its role by the role map, with that role's tendencies.
void AssignRole(Player& p, int number) {
  const int role = wm::rolemap.RoleOfNumber(number);
  p.SetRole(role, RoleTypeName(role));
  if (role >= 1 && role <= 11) {
    p.SetOldRole(FieldParam::FP_attackness[role - 1], FieldParam::FP_leftness[role - 1],
                 FieldParam::FP_aggressiveness[role - 1], FieldParam::FP_creativeness[role - 1]);
  }
}

}  // namespace

TVector<float> Set_Play::PositionOf(int number) const {
  for (int k = 0; k < count; ++k)
    if (entries[k].number == number) return entries[k].pos;
  return TVector<float>(-1.0f, -1.0f);
}

void BeforeKickOff::going() {
  if (wm::situation.setplayphase == SPP_Begin) set_roles();
  const TVector<float> target = PositionOf(Agent::MyNumber);
  if (!wm::PitchInfo.pitch_area.IsWithin(target)) return;
  if ((wm::Self.pos - target).mod2() < 3.0f) return;
  if (move_count > 7) {
    Skill::action.move(target);
    move_count = 1;
  } else {
    ++move_count;
  }
}

void BeforeKickOff::set_roles() {
  count = 0;
  if (ClientParam::IsExchange_Formation) {
    ToBeWhoIAmReally(FieldParam::ToBeTrickedFormationNow);
    FieldParam::ToBeTrickedFormationNow = !FieldParam::ToBeTrickedFormationNow;
  }
  for (int n = 1; n <= 11; ++n) AssignRole(wm::MyTeam[n - 1], n);
  AssignRole(wm::Self, Agent::MyNumber);
  ClientParam::Number = wm::rolemap.RoleOfNumber(Agent::MyNumber);

  const bool ours = wm::situation.KickOffMode == KO_Mine;
  const float margin = ServerParam::offside_kick_margin;
  for (int n = 1; n <= 11 && count < 11; ++n) {
    TVector<float> p = wm::formationset.GetStrategicPosition(SBP_DEFENSIVE, TVector<float>(), n);
    const char* name = RoleTypeName(wm::rolemap.RoleOfNumber(n));
    const bool back = IsBackRole(name), mid = IsMidfielderRole(name), fwd = IsForwardRole(name);
    const bool central = Has(name, "C");
    if (ours) {
      if (p.x > 0.0f) p.x = -1.5f;
      if (back) p = central ? TVector<float>(p.x - 7.0f, p.y * 0.65f) : TVector<float>(p.x - 11.0f, p.y * 0.8f);
    } else {
      if (back) p = central ? TVector<float>(p.x - 8.0f, p.y * 0.5f) : TVector<float>(p.x - 9.3f, p.y * 0.8f);
      if (p.x > 0.0f) p.x = -1.0f;
      if (p.x > -margin && std::fabs(p.y) < margin) p.x = -margin - 0.5f;
    }
    if (mid) p = TVector<float>(-14.0f, p.y * 0.85f);
    if (fwd) {
      if (ours) p.x += (Has(name, "L") || Has(name, "R")) ? -0.5f : 0.8f;
      else p.y *= 0.75f;
    }
    entries[count].number = n;
    entries[count].pos = p;
    ++count;
  }
  wm::situation.setplayphase = SPP_Prepare;
}

void BeforeKickOff::ToBeWhoIAmReally(bool flag) {
  const char* cursor = ClientParam::Exchange_Map;
  while (*cursor != '\0') {
    const int a = get_int(cursor);
    const int b = get_int(cursor);
    advance_to('[', cursor);
    if (*cursor == '[') ++cursor;
    wm::rolemap.Forcefix(a, flag ? b : a);
  }
}
