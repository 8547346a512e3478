// Holder of the decision singletons, and the entry of the decision side: its start-up
// once the side is known, and the decision of each cycle.
#ifndef DECISION_AGENT_H
#define DECISION_AGENT_H

#include "decision/ballhandle.h"
#include "decision/bh_character.h"
#include "decision/goalie.h"
#include "decision/Script.h"
#include "decision/positioning.h"
#include "decision/scenario.h"
#include "decision/setplay.h"
#include "decision/sim_ballhandle.h"
#include "skills/dribble.h"
#include "skills/mediator.h"
#include "skills/motion.h"
#include "skills/stamincontrol.h"

class Agent {
 public:
  Agent() = delete;

  static int MyNumber;    // the own uniform number, as the server assigned it
  static bool InitedOpp;  // the opponents' team name has been printed

  static Behaviors motion;        // motion primitives
  static Positioning positioning; // positioning, defensive assignment, position schemes
  static Mediator mediator;       // the per-cycle arbiter of proposals
  static Stamincontrol scontrol;  // stamina control of positioning runs
  static Script script;           // the own scripted set plays
  static SetPlays setplay;        // set plays by play mode
  static Goalie goalie;           // the goalkeeper's decisions
  static BallHandle ballhandle;   // the ball holder's choice
  static SimBallHandle simballhandle;  // ball handling seen for a teammate
  static Scenario scenarior;      // memory of the own offside line
  static BHCharacter bhcharacter; // the ball holder's surroundings
  static CrazyDribble crazydribble;  // the break-through dribble

  // Start-up of the decision side, after the init reply and the parameter messages.
  static bool Initialize();
  // Installs the standing schemes; called by Initialize.
  static void InitializeScheme();
  // The branch of one cycle by goalkeeper or field player and by game state.
  static void Decide();
  // The decision of one cycle (control thread, after the world update). Returns 0 when
  // the cycle is skipped, else 1.
  static int behave();
  // Prints the opponents' team name once it is known.
  static void InitOpp();
  // The server's clock stands still: cycle stamps of the decision side one back.
  static void TimeShift();
};

#endif
