#include "worldmodel/player.h"

#include <cstring>

#include "decision/agent.h"

#include "runtime/serverparam.h"
#include "worldmodel/worldmodel.h"

PlayerType::PlayerType() { SetDefaultType(); }

void PlayerType::SetDefaultType() {
  type_id = 0.0f;
  stamina_inc_max = ServerParam::stamina_inc;
  player_decay = ServerParam::player_decay;
  inertia_moment = ServerParam::inertia_moment;
  dash_power_rate = ServerParam::dash_power_rate;
  player_size = ServerParam::player_size;
  kickable_margin = ServerParam::kickable_margin;
  kick_rand = ServerParam::kick_rand;
  extra_stamina = 50.0f;
  effort_max = 1.0f;
  effort_min = ServerParam::effort_min;
  player_speed_max = ServerParam::player_speed_max;
  SetDerivedValues();
}

void PlayerType::SetDerivedValues() {
  kickable_area = kickable_margin + player_size + ServerParam::ball_size;
  player_speed_max = EffectiveSpeedMax(player_speed_max, dash_power_rate, effort_max, player_decay);
}

float PlayerType::EffectiveSpeedMax(float speed_max, float dash_power_rate, float effort,
                                    float decay) {
  if (!(decay < 1.0f)) return speed_max;
  float reachable = dash_power_rate * ServerParam::max_power * effort / (1.0f - decay);
  return reachable < speed_max ? reachable : speed_max;
}

void PlayerType::CopyType(int n) {
  if (n < 0 || n >= static_cast<int>(wm::playertypes.size())) return;
  *this = wm::playertypes[static_cast<std::size_t>(n)];
}

// ---------------------------------------------------------------------------------------
// Role, Player, MySelf
// ---------------------------------------------------------------------------------------


void Role::SetRole(int r, const char* name) {
  role = r;
  const char* n = (name && *name) ? name : " ";
  std::size_t len = std::strlen(n);
  if (len > sizeof rolename - 1) len = sizeof rolename - 1;
  std::memcpy(rolename, n, len);
  rolename[len] = '\0';
  rolenamelen = static_cast<int>(len);
}

void Role::SetOldRole(float a, float l, float ag, float c) {
  attackness_ = a;
  leftness_ = l;
  aggressiveness_ = ag;
  creativeness_ = c;
}

void Player::update(int t) {
  if (side == PS_Mine && unum == Agent::MyNumber) return;
  MobileObject::update(t);
}

void Player::ChangeType(int type) {
  if (type < 0 || type >= static_cast<int>(wm::playertypes.size())) return;
  player_type = type;
  CopyType(type);
  set_speed_param(player_speed_max, player_decay);
}

void Player::set_fcinfo(float body, float head, int t) {
  seen_body = body;
  seen_head = head;
  face_time = t;
}

void Player::set_arm_tackle(float pointdir, bool tackling, int t) {
  pointdir_ring.Store(t, pointdir);
  tackling_ring.Store(t, tackling);
}

void Player::SetFullState(int t, const TVector<float>& p, const TVector<float>& v, float body,
                          float neck, float v1, float v2, float v3) {
  SetFullStatePosVel(t, p, v);
  fs_bodyfacing.Store(t, body);
  fs_neckangle.Store(t, neck);
  fs_value1.Store(t, v1);
  fs_value2.Store(t, v2);
  fs_value3.Store(t, v3);
}

MySelf::MySelf() {
  conf = 1.0f;
  known = true;
}

void MySelf::update(int t) { update_time = t; }

float MySelf::MyViewAngle(int width) {
  switch (width) {
    case 0: return 22.5f;
    case 1: return 45.0f;
    case 2: return 90.0f;
    default: return 0.0f;
  }
}

void MySelf::ChangeType(int type) { Player::ChangeType(type); }
