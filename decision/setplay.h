// Set plays by play mode: the placement before each kick-off (every player), the
// goalkeeper's restart after its catch or at the own goal kick, the forwards' pressure
// on the opponents' goal kick, and the penalty shoot-out.
#ifndef DECISION_SETPLAY_H
#define DECISION_SETPLAY_H

#include "runtime/geometry.h"

class MobileObject;

// The positions of a set play by uniform number, and the player who takes it.
class Set_Play {
 public:
  struct Entry {
    int number = 0;
    TVector<float> pos;
  };
  // Gives a uniform number its position (its entry is replaced when it has one); false
  // when the number is not 1-11 or all 11 entries are taken.
  bool AddRole(int number, const TVector<float>& pos);
  // The uniform number has an entry.
  bool IsRole(int number) const;
  // The entry of a uniform number, or (-1, -1) when there is none.
  TVector<float> GetSetPlayPos(int number) const;
  // The agent's own entry.
  TVector<float> GetMySetPlayPos() const;
  // The player of a uniform number that has an entry (the agent, or a teammate) was seen
  // within the last `cycles` cycles.
  bool RecentSeen(int number, int cycles) const;
  bool IsExecutor(int number) const { return number == executor; }

  int count = 0;
  Entry entries[11];
  int executor = 0;  // none

 private:
  // The index of the uniform number's entry, or -1.
  int IndexOf(int number) const;
};

class BeforeKickOff : public Set_Play {
 public:
  // Each cycle before kick-off: the kick-off table at the start of the phase, then a
  // move to the agent's entry every eighth cycle while it stands away from it.
  void going();
  // Roles of every player and the kick-off table of this phase.
  void set_roles();
  // Applies the option Exchange_Map: pairs "a b" separated by '['; with flag false
  // every named number goes back to its own role.
  void ToBeWhoIAmReally(bool flag);
  // The agent stands within sqrt(3) m of `point`: near enough to need no move.
  static bool within_range(const TVector<float>& point);

  int move_count = 0;  // kept across kick-offs
};

// The six points of the own restarts near the own goal, in one of three variants that
// change with the cycle the play mode began. "Left" points have negative y.
class SetplaySolutions {
 public:
  // The variant 0, 1 or 2 for a play mode that began at `mode_start` (>= 0).
  static int Variant(int mode_start);
  // Fills the six points for the current play mode.
  void setpoints();

  TVector<float> leftmove, rightmove, rightposition, leftposition, rightreceive, leftreceive;
};

// The cycles left before an own restart that began `elapsed` cycles ago must be kicked,
// without the scripted looks, waits and moves (0 or less: now): the referee drops the
// ball `drop_ball_time` cycles into the mode (the last 30 of them are kept for the
// kick), and a restart the half ends on is lost too (the last 10 cycles of the half).
int CyclesUntilRestartDue(int elapsed);
bool RestartIsDue(int elapsed);

// A move with the ball in hand: the world model takes `object` to be at `point`, with
// full confidence.
void PlaceForSetPlay(MobileObject& object, const TVector<float>& point);

class GoalieSetPlay : public SetplaySolutions {
 public:
  GoalieSetPlay();
  // Game state 3, the goalkeeper: moves with the ball in its hands, then the restart
  // kick; or the defence when it does not restart play.
  void going();

  // The moves the goalkeeper may still make with the ball in its hands (0: the kick
  // is next); -1 after the kick and in play on. The situation sets it.
  int move_count = 0;
  // Alternative restart points, for a point-scoring restart that is not played.
  TVector<float> alternatives[6];

 private:
  // Moves the goalkeeper, and the ball in its hands, to `point`.
  void MoveTo(const TVector<float>& point);
};

class Newsetplay : public Set_Play {
 public:
  // Game state 2, the three forwards on the opponents' goal kick: each runs to the
  // point the own coach recommended on its side and watches the ball. False when the
  // player has no part or is still running (the caller then plays the defence).
  bool SmartKillGoalieKick();
};

class Penalty {
 public:
  Penalty();
  // Game state 4, field players: the shooter takes its penalty, the others wait at the
  // centre. False unless the shooter acted.
  bool UsualPenalty();
  // Game state 4, the goalkeeper.
  bool GoaliePenalty();
  // The own shooter by play mode: to the ball, the dribble toward the goal, the shot.
  bool ShooterPenalty();
  // The goalkeeper against the opponents' shot: a catch when it can, else interception.
  bool PenaltyDefense();
  // The shoot-out changes goals: every point but the centre one is mirrored.
  void reverse();

  // p[0] the goalkeeper's place while the own side shoots, p[2] while the opponents
  // shoot, p[3] the goal centre the shooter dribbles toward, p[5] the final aim.
  TVector<float> p[7];
  int count = 0;    // penalties already taken
  int shooter = 0;  // role number of the own shooter
  char side = 'l';  // the side whose goal the shoot-out uses

 private:
  // The shooter's role is the agent's, in an own penalty mode (setup, ready, taken).
  bool IAmShooter() const;
};

// The set plays of the agent.
class SetPlays {
 public:
  BeforeKickOff kickoff;
  GoalieSetPlay goalie;
  Newsetplay newsetplay;
  Penalty penalty;
};

#endif
