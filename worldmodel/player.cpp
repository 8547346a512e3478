#include "worldmodel/player.h"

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
