// Holder of the skill singletons.
#ifndef SKILLS_SKILL_H
#define SKILLS_SKILL_H

#include "skills/command.h"
#include "skills/kick.h"
#include "skills/interception.h"

class Skill {
 public:
  Skill() = delete;

  static Actions action;  // the command sender
  static Kick kick;       // kicking and the kick planners
  static Interception interception;  // the interception table, plan and decision

  // The server's clock stands still: the command histories step one cycle back.
  static void TimeShift();
};

#endif
