/*
 * Defines the shared skill objects; TimeShift forwards only to action and kick.
 */
#include "skills/skill.h"

Actions Skill::action;
Kick Skill::kick;
Interception Skill::interception;

void Skill::TimeShift() {
  action.TimeShift();
  kick.TimeShift();
}
