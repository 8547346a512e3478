// Holder of the skill singletons.
#ifndef SKILLS_SKILL_H
#define SKILLS_SKILL_H

#include "skills/command.h"

class Skill {
 public:
  Skill() = delete;

  static Actions action;  // the command sender

  // The server's clock stands still: the command histories step one cycle back.
  static void TimeShift();
};

#endif
