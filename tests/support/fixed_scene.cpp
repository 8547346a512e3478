/*
 * Empties the global player tables and puts single players into them. PutPlayer() leaves the
 * goalie and ball-control flags as they are, so ClearPlayers() goes first where old values matter.
 */
#include "support/fixed_scene.h"

#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

void ClearPlayers() {
  for (auto* team : {wm::MyTeam, wm::TheirTeam}) {
    for (int i = 0; i < 11; ++i) {
      Player& p = team[i];
      p.conf = 0.0f;
      p.known = false;
      p.is_goalie = false;
      p.is_control_ball = false;
      p.active_radius = 0.0f;
      p.min_valid_conf = 0.7f;
      p.domain.Clear();
      p.defsensitivity.Clear();
    }
  }
  wm::UnknownMyPlayerList.clear();
  wm::UnknownTheirPlayerList.clear();
  wm::TeamlessPlayerList.clear();
}

Player& PutPlayer(Player& p, float x, float y) {
  p.pos = TVector<float>(x, y);
  p.conf = 1.0f;
  p.known = true;
  // Distance and direction are taken from Self's present position, so Self has to be placed first.
  const TVector<float> rel = p.pos - wm::Self.pos;
  p.distance = rel.mod();
  p.global_dir = rel.Angle();
  return p;
}
