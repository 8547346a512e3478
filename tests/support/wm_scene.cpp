/*
 * Joins the agent's global world model to an in-process server model. Server messages collect in
 * mail_, Deliver parses the agent's and runs the world update, and Forward hands the agent's
 * datagrams back to the model. They arrive after the step, so what the agent does in one Cycle
 * acts in the next. The agent's state is global, so the constructor resets it and only one scene
 * can be in use at a time.
 */
#include "support/wm_scene.h"

#include <chrono>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "skills/skill.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace testsupport {

void ResetWorld() {
  wm::situation = Situation();
  wm::ball = Ball();
  wm::Self = MySelf();
  for (auto& p : wm::MyTeam) p = Player();
  for (auto& p : wm::TheirTeam) p = Player();
  wm::UnknownMyPlayerList.clear();
  wm::UnknownTheirPlayerList.clear();
  wm::TeamlessPlayerList.clear();
  Actions& a = Skill::action;
  a.kick_count = a.dash_count = a.turn_count = a.turn_neck_count = a.say_count = a.tackle_count = 0;
  Sensory& s = Perceptron::sensory;
  s.Initialize();
  s.LastSenseTime = -1;
  s.LastSightTime = -1;
  s.PrevSightTime = -1;
  s.LastProcessedSight = -1;
  s.Reset();
  Perceptron::TheirTeamName[0] = '\0';
  Perceptron::TheirTeamNameLen = 0;
}

// The model takes its configuration when it is built, so a changed copy is made here; the caller's
// kick_off_steps is overridden.
WorldScene::WorldScene(const servermodel::Config& config, int mates, int opponents) : model_([&] {
  servermodel::Config c = config;
  c.kick_off_steps = 0;
  return c;
}()) {
  ResetWorld();
  Perceptron::SetMyTeamName("Alpha");
  // The sender captures `this`, so the scene must stay at the same address while the model can
  // send.
  model_.set_sender([this](int id, const std::string& text) { mail_.emplace_back(id, text); });
  me_ = model_.connect("(init Alpha (version 9.2))");
  bool first = true;
  for (const auto& m : mail_) {
    if (m.first != me_) continue;
    // The first message to the agent answers its init and has its own parser; the later ones go
    // through the general one.
    if (first) {
      Perceptron::sensory.Parse_initialize_message(m.second.c_str());
      first = false;
    } else {
      Perceptron::sensory.Parse(m.second.c_str());
    }
  }
  mail_.clear();
  Agent::Initialize();
  for (int i = 0; i < mates; ++i) others_.push_back(model_.add_player("Alpha"));
  for (int i = 0; i < opponents; ++i) others_.push_back(model_.add_player("Beta"));
  mail_.clear();
  model_.kick_off();
  model_.set_play_mode({servermodel::Mode::PlayOn, 0});
  // Mail from the joining players and the kick-off is dropped, so the first Cycle starts with its
  // own messages.
  mail_.clear();
}

const servermodel::Player& WorldScene::TruthOf(int id) const {
  for (const auto& p : Truth().players)
    if (p.id == id) return p;
  // A player absent from the record is looked up in the live model.
  return model_.player(id);
}

void WorldScene::Deliver() {
  bool sense = false;
  sights = 0;
  for (const auto& m : mail_) {
    if (m.first != me_) continue;
    Perceptron::sensory.Parse(m.second.c_str());
    if (Perceptron::sensory.MessageKind == SensorMessageKind::SenseBody) sense = true;
    if (Perceptron::sensory.MessageKind == SensorMessageKind::See) ++sights;
  }
  mail_.clear();
  had_sight = Perceptron::sensory.NewSight;
  // Without a body sense there is no update: the hooks do not run and update_us keeps its last
  // value.
  if (!sense) return;
  if (before_update) before_update();
  // The clock covers Update alone, so the time spent in the hooks is not counted.
  const auto start = std::chrono::steady_clock::now();
  Perceptron::sensory.Update();
  const auto end = std::chrono::steady_clock::now();
  if (after_update) after_update();
  update_us = std::chrono::duration<double, std::micro>(end - start).count();
}

void WorldScene::Forward() {
  // Datagrams carry their closing NUL, which is stripped before the model reads the command.
  for (std::string& d : sink_.TakeAll()) {
    while (!d.empty() && d.back() == '\0') d.pop_back();
    if (!d.empty()) model_.receive(me_, d);
  }
}

void WorldScene::Cycle(const std::function<void()>& act) {
  model_.step();
  // The sights of the new cycle: the live client waits for them before its update.
  model_.run_until(model_.now_us() + 99999);
  Deliver();
  if (act) act();
  Forward();
}

}  // namespace testsupport
