#include "skills/skill.h"

Actions Skill::action;
Interception Skill::interception;

void Skill::TimeShift() { action.TimeShift(); }
