// The per-cycle arbiter of what the body does and where the head looks.
//
// During a cycle, components propose body commands (each with an action kind and a
// priority) and look requests (a direction and a priority); none of them sends
// anything. At the end of the cycle mediation() picks the look window that covers the
// most important requests and the view width that suits them, sends the best body
// command, and turns the neck so that the window is seen once the body has moved; when
// the best proposal leaves the body free, the body turns to make the look possible.
#ifndef SKILLS_MEDIATOR_H
#define SKILLS_MEDIATOR_H

#include <atomic>

#include "perception/parsevisual.h"
#include "runtime/utils.h"
#include "skills/command.h"

enum ActionType {
  Action_none = 0,
  Action_interception = 1,
  Action_positioning_offense = 2,
  Action_positioning_offside = 3,
  Action_positioning_defense = 4,
  Action_positioning_block = 5,
  Action_positioning_mark = 6,
  Action_coordinated_attack = 7,
  Action_smartgoto = 8,
  Action_press = 9,
  Action_pass_waiting = 10,
  Action_pass = 11,
  Action_shoot = 12,
  Action_dribble = 13,
  Action_fast_dribble = 14,
  Action_ball_other = 15,
  Action_turn_ball = 16,
  Action_hold_ball = 17,
  Action_avoid_enemy = 18,
  Action_clear_ball = 19,
  Action_tackle = 20,
  Action_unused = 21,
  Action_look = 22,
  Action_other = 23
};

// A priority as the queue ranks it: movement kinds 0.4 + 0.4 p, ball kinds 0.8 + 0.2 p,
// looks 0.4 p, the rest unchanged.
float priority_mapping(ActionType type, float priority);

// A proposal: a command with its (remapped) priority and kind.
struct PrioredCommand : Command {
  PrioredCommand() = default;
  PrioredCommand(const Command& c, float p, ActionType kind)
      : Command(c), priority(p), action_type(kind) {}
  float priority = 0.0f;
  ActionType action_type = Action_none;
};

// A look request, or a candidate look window of the search.
struct VisualRequest {
  VisualRequest() = default;
  VisualRequest(float p, float direction);  // the direction brought into [-180, 180)
  // The middle of the window, which runs counter-clockwise from `from` to `to`.
  float RequestedAngle_() const;
  // The priority, favoured for a narrow window.
  float RequestedPriority() const;

  float priority = 0.0f;
  float from = 0.0f;
  float to = 0.0f;
  VIEWWIDTH width = VW_Normal;
  bool valid = false;
};

class Mediator {
 public:
  static constexpr int kMaxCommands = 20;
  static constexpr int kMaxLooks = 50;
  static constexpr int kMaxWindows = 50;

  struct HigherFirst {
    bool operator()(const PrioredCommand& a, const PrioredCommand& b) const {
      return a.priority > b.priority;
    }
  };
  struct ByDirection {
    bool operator()(const VisualRequest& a, const VisualRequest& b) const { return a.from < b.from; }
  };

  // Proposes a body command; false when this cycle's queue is full.
  bool enroll(Command& command, ActionType type, float priority = 1.0f);
  bool enroll(PrioredCommand& proposal);
  // Proposes a look towards a global direction; false when the look queue is full.
  bool enroll(float priority, float direction);

  // Start of the decision: both queues emptied.
  void ResetBuffer();
  // The best proposal so far (kind none when there is none).
  void Getbestaction(PrioredCommand& out) const;
  // Fixes the view width for this cycle.
  void SetViewWidth(VIEWWIDTH width);
  bool IsViewWidthSet() const;
  // The range of directions the view can cover this cycle.
  void SetViewRange();
  // A view of the given half width centred on the direction fits in the view range.
  bool ValidRequestAng(float direction, float half_width) const;

  // The look-window search over the look queue for view width w: appends candidates
  // to windows from count on and gives the index of the best one, or -1.
  int SetVisualRequests(VisualRequest* windows, int& count, VIEWWIDTH w, int capacity = kMaxWindows);
  // The view-width decision: gives the index of the chosen window in `windows`, or -1.
  int SetVisualRequests();

  // The end of the cycle: sends the body command and the neck turn.
  void mediation();
  void feedback(const PrioredCommand& best, int window);

  void TimeShift();

  ActionType LastActionType() const { return last_action_type; }
  CMDType LastCmdType() const { return last_cmd_type; }
  int CommandCount() const { return commands.Count(); }
  int LookCount() const { return looks.Count(); }
  // This cycle's look requests, ordered by direction.
  const Ordered_Soft_Queue<VisualRequest, kMaxLooks, ByDirection>& Looks() const { return looks; }
  int WindowCount() const { return window_count; }
  const VisualRequest& Window(int i) const { return windows[i]; }
  float ViewLeft() const { return view_left; }
  float ViewSpan() const { return view_span; }

  // The cycle stamps are stepped back by the stopped-clock shift on the receive thread
  // while the control thread reads and writes them: atomic.
  bool pass_final_kick = false;
  std::atomic<int> last_pass_cycle{-1000};
  bool ball_leaves = false;
  std::atomic<int> last_ball_action_cycle{-1000};

 private:
  // The body direction after this cycle when the best proposal is a turn.
  float BodyAfterBest(const PrioredCommand& best) const;
  float Weight(const VisualRequest& r, VIEWWIDTH w) const;

  Ordered_Soft_Queue<VisualRequest, kMaxLooks, ByDirection> looks;
  Ordered_Soft_Queue<PrioredCommand, kMaxCommands, HigherFirst> commands;
  float view_left = -180.0f;
  float view_span = 360.0f;
  float view_half_angle = 45.0f;
  VisualRequest windows[kMaxWindows];
  int window_count = 0;
  VIEWWIDTH fixed_view_width = VW_Normal;
  std::atomic<int> fixed_width_cycle{-1000};
  ActionType last_action_type = Action_none;
  CMDType last_cmd_type = CMD_none;
};

#endif
