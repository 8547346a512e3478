// Scripted own set plays: when the own side restarts play, every field player runs a
// script chosen by its role number (one kicker, one receiver and sometimes a waiting
// player per restart zone, fixed placements for the goal kick and the goalkeeper's
// free kick, the offensive formation for everyone else). A script runs over several
// cycles; while it reports true the rest of the decision is skipped.
#ifndef DECISION_SCRIPT_H
#define DECISION_SCRIPT_H

#include "decision/setplay.h"
#include "runtime/geometry.h"

enum ScriptType { ST_None = 0, ST_RunToAPoint = 1, ST_MySetPlay = 4 };

class RunToAPoint {
 public:
  // A walk to the target at `speed`; true when it proposed a command.
  bool LetMeDoIt();

  TVector<float> target;
  float speed = 0.5f;  // metres a cycle
};

class MySetPlay : public SetplaySolutions {
 public:
  void Reset() {
    step = 1;
    laststep = 7;
  }
  // One cycle of the own restart; true while the script keeps running.
  bool LetMeDoIt();
  bool DoMyCornerKick();
  bool DoMyGoal_Kick();
  bool DoMyFreeKick(int zone);
  // The taker of a free kick (pass speed 1.5) or a corner kick (2.7), aiming at the
  // player of `receiver_role`.
  bool kicker(int receiver_role);
  bool cornerkicker(int receiver_role);
  // The one who runs to the receive point and waits there.
  bool receiver();
  bool cornerreceiver() { return receiver(); }
  // Role 9 at a corner: shuttles between two points behind the ball.
  bool cornertempt();
  // Where the pass of the restart goes, from the ball's position.
  TVector<float> getrecvec();
  bool freekicktempt() { return true; }
  bool ActLikeNoScript();

  // The restart zone of a ball position: 7 in front of the own goal, 0 the middle,
  // 1 to 6 the rest by third and side.
  static int Zone(const TVector<float>& ball);

  TVector<float> R;  // the receive point
  int step = 1;
  int laststep = 7;
  RunToAPoint run;

 private:
  bool Kicker(int receiver_role, float speed);
  // The agent takes the restart in place of the kicker role: within 30 cycles of the
  // restart falling due, that player (out of sight, or farther from the ball in metres
  // than cycles are left) cannot reach the ball in time, and the agent is the field
  // player nearest to it.
  bool StandsIn(int kicker_role);
  // The roles of zones 0-6: kicker, receiver and the waiting player.
  bool ZonePlay(int zone);
  struct Placement;
  // One row of a placement table for the agent's role; the roles 2 to 11 each have one,
  // the rest play the offensive formation and give false.
  bool Place(const Placement* table, int rows, bool side);
};

class Script {
 public:
  // Starts a script of `kind`; false while one is running.
  bool enroll(int kind);
  // A run to (x, y) (kind 1).
  bool enroll(int kind, float x, float y);
  // Runs the script of this cycle; true when it made this cycle's proposals.
  bool trytorun();

  bool active = false;
  ScriptType kind = ST_None;
  RunToAPoint runto;
  MySetPlay mysetplay;
};

#endif
