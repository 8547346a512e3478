#include "skills/skill.h"

Actions Skill::action;
Kick Skill::kick;
Tackle Skill::tackle;
ClearBall Skill::clearball;  // zeroed as a static: no clearing kick made yet
Interception Skill::interception;

void Skill::TimeShift() {
  action.TimeShift();
  kick.TimeShift();
}
