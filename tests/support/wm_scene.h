// A scene on the in-process server model with one real player: the server's messages
// for that player go through the player's own message dispatch and per-cycle world
// update exactly as on the live link, its commands go out through its own command
// sender (over a loopback socket) back into the model, and every other player on the
// pitch is moved by the scene itself. The model's record gives the ground truth.
#ifndef TESTS_SUPPORT_WM_SCENE_H
#define TESTS_SUPPORT_WM_SCENE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "servermodel/model.h"
#include "support/udp_sink.h"

namespace testsupport {

class WorldScene {
 public:
  // The player "Alpha" 1 on the left side, then `mates` more of its team and `opponents`
  // of team "Beta", all without their own program. Play is on from the start.
  WorldScene(const servermodel::Config& config, int mates, int opponents);
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  servermodel::Model& model() { return model_; }
  int me() const { return me_; }
  const std::vector<int>& others() const { return others_; }

  // One cycle: the server steps and the sights of the new cycle follow; the player
  // parses every message in order and runs its world update; then `act` may send
  // commands through the player's sender, and they reach the server.
  void Cycle(const std::function<void()>& act = std::function<void()>());
  // Sends exactly this text from another player.
  void Command(int id, const std::string& text) { model_.receive(id, text); }

  // The true state the last sense_body describes, and one of its players.
  const servermodel::CycleRecord& Truth() const { return model_.record().back(); }
  const servermodel::Player& TruthOf(int id) const;

  // Runs around every world update (e.g. to count allocations).
  std::function<void()> before_update;
  std::function<void()> after_update;
  // Microseconds of the last world update; whether this cycle had a sight.
  double update_us = 0.0;
  bool had_sight = false;
  int sights = 0;  // sights parsed in the last cycle

 private:
  void Deliver();
  void Forward();

  servermodel::Model model_;
  UdpSink sink_;
  int me_ = -1;
  std::vector<int> others_;
  std::vector<std::pair<int, std::string>> mail_;
};

// Clears every world-model object, the dispatcher and the command counters so that a
// scene starts from the state of a freshly started player.
void ResetWorld();

}  // namespace testsupport

#endif
