#include "skills/skill.h"

Actions Skill::action;

void Skill::TimeShift() { action.TimeShift(); }
