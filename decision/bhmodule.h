// The ball holder's three options as modules of one kind: the pass module picks the
// best candidate of the pass-route search, the dribble module the best of twelve
// dribble directions, the shoot module the best shot of the shooting skill. The ball
// handling derives from all three, resets them each cycle, runs them through its
// control schemes and turns their results into proposals.
#ifndef DECISION_BHMODULE_H
#define DECISION_BHMODULE_H

#include <atomic>

#include "decision/bh_evaluation.h"
#include "decision/routecrawler.h"
#include "skills/command.h"
#include "skills/dribble.h"
#include "skills/shoot.h"

class BHmodule {
 public:
  virtual ~BHmodule() = default;
  // The module's own full search.
  virtual void Run_Default() {}
  // Start of a cycle.
  virtual void ResetAround() { Enabled = true; }
  // A run under a control scheme with its data.
  virtual void Execute(void*) {}

  bool Enabled = true;
  float Priority = 0.0f;  // written by the ball handling's weighing
};

struct PassControl;
typedef void (*PassControlFunction)(PassControl*);

// What a control scheme asks of the pass module (the scheme's data block).
struct PassControl {
  enum { ConsiderPlayer = 0, ConsiderDirection = 1, Forbid = 2, Function = 3 };
  int Mode;
  int Player;                   // mode 0
  float Direction;              // mode 1
  float From, To;               // mode 2
  PassControlFunction Routine;  // mode 3
};

class BHpass : public BHmodule, public PassDepot {
 public:
  static constexpr int kReceivers = 45;

  struct Receiver {
    bool Collected = false;
    float OpenDegree = 0.0f;               // around the player's current position
    float NearestOpponentDistance = 3.0f;  // at most 3
    int NearestOpponent = -1;
  };

  void ResetAround() override;
  void Execute(void* data) override;
  void Run_Default() override;

  // The candidates recorded since the last call, then the list emptied.
  void ConsiderRecent();
  // Every candidate of the cycle.
  void ConsiderAll();
  // True when the candidate becomes the best (a strictly higher priority).
  bool ConsiderPass(PassInfo& info);
  bool GetPassPriority(PassInfo& info);
  bool Characterize(PassInfo& info);
  float NextWay(PassInfo& info);
  bool NNResolution(PassInfo& info);
  bool PostAdjust(PassInfo& info);
  static float Security(float x);
  // The receiver record, collected on first use in a cycle; numbers outside 0-44 share
  // a scratch record that stays empty.
  const Receiver& GetPlayerProperty(int number);

  // The room ahead of the receive point: 0 to 1.
  static float ForwardFactor(const PassInfo& info);

  int BestPassFound = -1;
  float BestPriority = -1.0f;
  Receiver ReceiverProperty[kReceivers];
  PassInfo BestPass;
  BH_Eva_Pass Evaluators;
  bool SetUpDone = false;
  // Stepped back by the stopped-clock shift on the receive thread.
  std::atomic<int> SetUpCycle{-1000};

 private:
  void CollectProperty(int number);
  Receiver scratch_;
};

class BHdribble : public BHmodule, public Dribble {
 public:
  void ResetAround() override;
  void Execute(void* data) override;
  void Run_Default() override;
  float GetDribblePriority(float dir);

  bool DribbleValid = false;
  float DribbleDirection = 0.0f;
  int SubmittedCycle = -1000;
  float SubmittedDirection = 0.0f;
};

class BHshoot : public BHmodule, public Shoot {
 public:
  void ResetAround() override;
  void Execute(void* data) override;
  void Run_Default() override;
  bool GetBestShoot(ShootInfo& info);
  float GetShootPriority(ShootInfo& info);
  // The shot direction kept off the posts by the margin m (degrees), for posts in the
  // directions lower and upper.
  static float KeepOffPosts(float direction, float lower, float upper, float m);

  bool ShootChosen = false;
  ShootInfo BestShoot;
  Command ShootCommand;
};

#endif
