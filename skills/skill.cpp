#include "skills/skill.h"

Actions Skill::action;
Kick Skill::kick;

void Skill::TimeShift() {
  action.TimeShift();
  kick.TimeShift();
}
