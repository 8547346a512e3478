// The scene of the set-play tests: one agent with a role, the ball, the play mode and
// its start, and the proposals of the cycle.
#ifndef TESTS_SETPLAY_FIXTURE_H
#define TESTS_SETPLAY_FIXTURE_H

#include <gtest/gtest.h>

#include "decision/agent.h"
#include "skills/skill.h"
#include "support/self_state.h"
#include "worldmodel/worldmodel.h"

class SetPlayScene : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetSelf();
    wm::PitchInfo.Initialize(false);
    wm::situation = Situation();
    for (Player& p : wm::MyTeam) p.conf = 0.0f;
    for (Player& p : wm::TheirTeam) p.conf = 0.0f;
    wm::ball.lost = false;
    wm::Self.is_goalie = false;
    Skill::action.last_catch_cycle = -100;
    Agent::mediator.ResetBuffer();
  }
  void TearDown() override {
    Agent::mediator.ResetBuffer();
    Agent::script = Script();
    Agent::setplay = SetPlays();
    wm::Self.is_goalie = false;
    wm::situation = Situation();
    wm::SetCurrentCycle(0);
  }
  // The agent is uniform number and role `role`.
  static void Be(int role) {
    Agent::MyNumber = role;
    wm::Self.role = role;
  }
  static void Mode(TeamPlayMode mode, int start, int now) {
    wm::situation.PlayMode = mode;
    wm::situation.ModeChangeTime = start;
    SetCycle(now);
  }
  static void SetCycle(int t) {
    wm::SetCurrentCycle(t);
    wm::situation.CurrentTime = t;
    Skill::action.PreProcess();
  }
  static void PlaceSelf(float x, float y, float body) {
    wm::Self.pos = TVector<float>(x, y);
    wm::Self.bodyfacing = body;
  }
  // A teammate seen at (x, y).
  static void PlaceMate(int number, float x, float y, float conf = 1.0f) {
    Player& p = wm::MyTeam[number - 1];
    p.pos = TVector<float>(x, y);
    p.conf = conf;
    p.global_dir = (p.pos - wm::Self.pos).Angle();
  }
  // The best proposal so far.
  static PrioredCommand Best() {
    PrioredCommand best;
    Agent::mediator.Getbestaction(best);
    return best;
  }
  // The global direction a proposed turn aims at.
  static float TurnAim(const PrioredCommand& c) {
    const float speed = wm::Self.speed;
    const float inertia = 1.0f + wm::Self.inertia_moment * speed;
    return NormalizeAngle(wm::Self.bodyfacing + c.param2 / inertia);
  }
};

#endif
