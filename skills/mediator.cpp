/*
 * Decides what the agent does with its body and neck in one cycle. Proposed commands and look
 * requests gather in two buffers, their priorities mapped onto one common scale. SetViewRange
 * needs the commands to be in already, since the best one decides where the body will face; the
 * arc it stores then filters the narrow look windows. mediation picks a window by sweeping over
 * the requests, executes the body command, aims the neck from the resulting body direction and
 * records the choice. ResetBuffer must run between cycles, because windows are appended behind
 * those already counted.
 */
#include "skills/mediator.h"

#include <cmath>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "skills/motion.h"
#include "skills/skill.h"
#include "worldmodel/worldmodel.h"

namespace {

// The text logged when a proposal of the kind is carried out (null: nothing).
const char* ActionText(ActionType t) {
  // Kinds without a case, such as Action_tackle and Action_look, give null, and feedback then logs
  // no text for them.
  switch (t) {
    case Action_none: return "None";
    case Action_interception: return "Interception";
    case Action_positioning_offense: return "Position Offense";
    case Action_positioning_offside: return "Position Offside";
    case Action_positioning_defense: return "Position Defense";
    case Action_positioning_block: return "Position Block";
    case Action_positioning_mark: return "Position Mark";
    case Action_coordinated_attack: return "Coordinated attack";
    case Action_press: return "Press";
    case Action_pass_waiting: return "(Waiting)Pass";
    case Action_pass: return "Pass";
    case Action_shoot: return "Shoot";
    case Action_dribble: return "Dribble";
    case Action_fast_dribble: return "FasetDribble";
    case Action_turn_ball: return "Turn Ball";
    case Action_hold_ball: return "Hold ball";
    case Action_avoid_enemy: return "Avoid enemy";
    case Action_clear_ball: return "ClearBall";
    case Action_other: return "Other";
    default: return nullptr;
  }
}

// The full view angle of a width: 45, 90 or 180 degrees.
float FullViewAngle(VIEWWIDTH w) { return 2.0f * MySelf::MyViewAngle(w); }

// Root of the sum of squares, the way windows add up request weights.
float AddWeight(float value, float weight) { return std::sqrt(value * value + weight * weight); }
// Undoes AddWeight when a request drops out of a sliding window: 0.3 and 0.4 add up to 0.5, and
// removing 0.3 leaves 0.4. Rounding can leave the sum slightly below the weight; the test then
// gives 0 instead of the root of a negative number.
float RemoveWeight(float value, float weight) {
  return value > 0.0f && value >= weight ? std::sqrt(value * value - weight * weight) : 0.0f;
}

// A set play's move already went out this cycle without the arbitration: the server
// takes one body command a cycle, so the body is no longer free to turn.
bool MovedThisCycle() {
  const Actions& a = Skill::action;
  const int now = wm::CurrentCycle();
  // Walks back from the slot before SentIndex, the newest command first, and stops at the first
  // one from another cycle. Adding kSentSlots keeps the index from going negative before the
  // modulo.
  for (int k = 1; k <= Actions::kSentSlots; ++k) {
    const Command& c = a.SentCommand((a.SentIndex() - k + Actions::kSentSlots) % Actions::kSentSlots);
    if (c.cycle != now) break;
    if (c.type == CMD_move) return true;
  }
  return false;
}

}  // namespace

// For p from 0 to 1 this puts looks in 0 to 0.4, moves without the ball and tackles in 0.4 to 0.8,
// and ball actions in 0.8 to 1. A press at 0.5 becomes 0.6 and a pass at 0.5 becomes 0.9, so the
// band outweighs the proposer's own number. The range tests depend on the order of the ActionType
// enumerators.
float priority_mapping(ActionType type, float p) {
  if ((type >= Action_interception && type <= Action_press) || type == Action_tackle)
    return 0.4f + 0.4f * p;
  if (type >= Action_pass_waiting && type <= Action_clear_ball) return 0.8f + 0.2f * p;
  if (type == Action_look) return 0.4f * p;
  return p;
}

VisualRequest::VisualRequest(float p, float direction)
    : priority(p), from(NormalizeAngle(direction)) {}

// The middle of the arc that runs counter-clockwise from `from` to `to`. Taking the difference
// from 0 upwards makes this work across the wrap: from 170 to -150 is 40 degrees, so the middle is
// 190, that is -170.
float VisualRequest::RequestedAngle_() const {
  return NormalizeAngle(from + NormalizeAngle(to - from, 0.0f) / 2.0f);
}

float VisualRequest::RequestedPriority() const {
  return width == VW_Narrow ? priority * ClientParam::VW_Narrowfactor : priority;
}

// ---------------------------------------------------------------------------------------
// Proposals
// ---------------------------------------------------------------------------------------

bool Mediator::enroll(Command& command, ActionType type, float priority) {
  PrioredCommand proposal(command, priority, type);
  return enroll(proposal);
}

// The priority is mapped in the caller's object, so enrolling the same proposal a second time
// would map it twice. A full buffer refuses before the mapping and leaves the proposal as it was.
bool Mediator::enroll(PrioredCommand& proposal) {
  if (commands.Full()) return false;
  proposal.priority = priority_mapping(proposal.action_type, proposal.priority);
  return commands.Insert(proposal);
}

bool Mediator::enroll(float priority, float direction) {
  if (looks.Full()) return false;
  Log::rec.LogAction(4, "enroll %.2f %.2f", priority, direction);
  return looks.Insert(VisualRequest(priority_mapping(Action_look, priority), direction));
}

void Mediator::ResetBuffer() {
  commands.cleanup();
  looks.cleanup();
  window_count = 0;
}

// With no proposals just these three fields are set; the rest of `out` keeps what it held.
// Otherwise the first link is taken as the best, which relies on the order Insert keeps.
void Mediator::Getbestaction(PrioredCommand& out) const {
  if (commands.Empty()) {
    out.type = CMD_none;
    out.priority = 0.0f;
    out.action_type = Action_none;
    return;
  }
  out = commands.Data(commands.First());
}

// The width is stamped with the current cycle and lapses by itself as soon as the cycle moves on.
void Mediator::SetViewWidth(VIEWWIDTH width) {
  fixed_view_width = width;
  fixed_width_cycle = wm::CurrentCycle();
}

bool Mediator::IsViewWidthSet() const { return fixed_width_cycle == wm::CurrentCycle(); }

// The body direction the neck has to be aimed from. A turn's parameter is scaled by Turnrate to
// get the angle really turned; other commands leave the body where it faces.
float Mediator::BodyAfterBest(const PrioredCommand& best) const {
  float b = wm::Self.bodyfacing;
  if (best.type == CMD_turn) b = NormalizeAngle(b + best.param2 * Skill::action.Turnrate());
  return b;
}

void Mediator::SetViewRange() {
  VIEWWIDTH width = VW_Normal;
  if (IsViewWidthSet()) {
    // Once ViewChangeTime lies beyond the stamp, the width last requested counts, not the fixed
    // one.
    if (wm::Self.ViewChangeTime > fixed_width_cycle) {
      width = static_cast<VIEWWIDTH>(Perceptron::sensory.RequestedWidth);
      Log::rec.LogAction(16, "View2: %d", static_cast<int>(width));
    } else {
      width = fixed_view_width;
      Log::rec.LogAction(16, "Time2: %d View2:%d", fixed_width_cycle.load(), static_cast<int>(width));
    }
  }
  view_half_angle = MySelf::MyViewAngle(width);
  Log::rec.LogAction(26, "view angle %.1f", view_half_angle);

  PrioredCommand best;
  Getbestaction(best);
  const float b = BodyAfterBest(best);
  // The arc the eyes can cover by neck alone, kept as its clockwise end and its length. With the
  // body at 0, a neck limit of 90 and a half view of 45 it starts at -135 and spans 270 degrees.
  view_left = NormalizeAngle(b - ServerParam::max_neck_angle - view_half_angle);
  view_span = 2.0f * (view_half_angle + ServerParam::max_neck_angle);
  // Without a body command the cycle's turn is free for looking, so the arc grows by the largest
  // turn on both sides. Its length may then exceed 360 degrees.
  if ((best.type == CMD_none || best.type == CMD_stay) && !MovedThisCycle()) {
    const float turn = Skill::action.Max_TurnAng();
    view_left = NormalizeAngle(view_left - turn);
    view_span += 2.0f * turn;
  }
}

bool Mediator::ValidRequestAng(float direction, float half_width) const {
  return NormalizeAngle(direction - (view_left + half_width), 0.0f) < view_span - 2.0f * half_width;
}

// ---------------------------------------------------------------------------------------
// The look-window search
// ---------------------------------------------------------------------------------------

float Mediator::Weight(const VisualRequest& r, VIEWWIDTH w) const {
  return w == VW_Narrow ? r.priority * ClientParam::VW_Narrowfactor : r.priority;
}

// Appends candidate windows of width w to `out` from `count` on and gives the index of the one
// with the greatest value, or -1 when no window was built. On equal values the earlier window
// stays.
int Mediator::SetVisualRequests(VisualRequest* out, int& count, VIEWWIDTH w, int capacity) {
  if (count < 0 || looks.Empty()) return -1;
  const float W = FullViewAngle(w);
  // Half the difference between the normal and narrow views: (90 - 45) / 2 = 22.5 degrees.
  const float half_gap = (FullViewAngle(VW_Normal) - FullViewAngle(VW_Narrow)) / 2.0f;
  const bool filter = w == VW_Narrow && !IsViewWidthSet();
  // The flag is set afresh for each request on every call, so the narrow filter does not carry
  // over into a later search with the normal width.
  for (VisualRequest& r : looks) r.valid = !filter || ValidRequestAng(r.from, half_gap);

  // The requests in ascending direction, by node index, for cyclic walks.
  int order[kMaxLooks];
  int n = 0;
  for (int i = looks.First(); looks.IsLink(i) && i != looks.Head(); i = looks.Next(i)) order[n++] = i;
  auto req = [&](int k) -> VisualRequest& { return looks.Data(order[k]); };

  int best = -1;
  float best_value = -1.0f;

  // Forward: windows opening at each request and running counter-clockwise over W. The
  // far-end cursor is shared by successive windows; it counts on across the wrap, so
  // that it stops after one full lap from each start, and it never lags behind the
  // start (a request that does not count may stand just before it).
  {
    int cursor = 0;
    bool have_prev = false;
    float prev_value = 0.0f, prev_weight = 0.0f, prev_to = 0.0f;
    for (int s = 0; s < n && count < capacity; ++s) {
      if (!req(s).valid) continue;
      if (cursor < s) cursor = s;
      VisualRequest& c = out[count];
      c.valid = true;
      c.from = req(s).from;
      c.width = w;
      // The sum is carried from window to window: the previous opening request is taken out and
      // the loop adds those newly reached. With requests at 10, 50 and 120 and W = 90, the first
      // window holds 10 and 50; the second drops 10, keeps 50 and adds 120.
      float value = have_prev ? RemoveWeight(prev_value, prev_weight) : 0.0f;
      // If nothing is carried over, the window starts as a single direction; otherwise it already
      // reaches the previous far end, which the loop may extend.
      c.to = cursor == s ? req(s).from : prev_to;
      while (cursor < s + n) {
        const VisualRequest& e = req(cursor % n);
        if (NormalizeAngle(e.from - c.from, 0.0f) > W) break;
        if (e.valid) {
          c.to = e.from;
          value = AddWeight(value, Weight(e, w));
        }
        ++cursor;
      }
      c.priority = value;
      // Kept on the request so that the backward pass can recognise a window already listed.
      req(s).to = c.to;
      if (value > best_value) {
        best_value = value;
        best = count;
      }
      ++count;
      have_prev = true;
      prev_value = value;
      prev_weight = Weight(req(s), w);
      prev_to = c.to;
    }
  }

  // Backward: windows closing at each request and reaching clockwise over W, with a
  // cursor that moves the other way; kept only where they include something and differ
  // from the forward window that opens at their far end.
  {
    int cursor = n - 1;
    bool have_prev = false;
    float prev_value = 0.0f, prev_weight = 0.0f;
    int far = -1;
    for (int s = n - 1; s >= 0 && count < capacity; --s) {
      if (!req(s).valid) continue;
      if (cursor > s) cursor = s;
      VisualRequest& c = out[count];
      c.valid = true;
      c.to = req(s).from;
      c.width = w;
      float value = have_prev ? RemoveWeight(prev_value, prev_weight) : 0.0f;
      if (cursor == s || far < 0) far = s;
      c.from = req(far).from;
      bool included = false;
      while (cursor > s - n) {
        // The cursor runs below zero after the wrap, and a plain modulo would stay negative: with
        // n = 3, cursor -1 must become index 2.
        const int e_index = ((cursor % n) + n) % n;
        const VisualRequest& e = req(e_index);
        if (NormalizeAngle(c.to - e.from, 0.0f) > W) break;
        if (e.valid) {
          c.from = e.from;
          far = e_index;
          value = AddWeight(value, Weight(e, w));
          included = true;
        }
        --cursor;
      }
      c.priority = value;
      have_prev = true;
      prev_value = value;
      prev_weight = Weight(req(s), w);
      // A step that included nothing new holds a subset of the previous window. The second test
      // drops a window whose forward twin, opened at the far end, already closes at this request;
      // exact comparison works because both are copies of the same direction. A dropped window is
      // overwritten by the next, since count stays.
      if (included && req(far).to != req(s).from) {
        if (value > best_value) {
          best_value = value;
          best = count;
        }
        ++count;
      }
    }
  }
  return best;
}

// Two choices are made here: the width to ask the server for, and the window to look at now. The
// second follows the width already requested, so the two may differ in one cycle.
int Mediator::SetVisualRequests() {
  const int now = wm::CurrentCycle();
  Sensory& sensory = Perceptron::sensory;
  const VIEWWIDTH sent = static_cast<VIEWWIDTH>(sensory.RequestedWidth);
  if (IsViewWidthSet()) {
    Log::rec.LogAction(16, "Time: %d", fixed_width_cycle.load());
    const VIEWWIDTH w = wm::Self.ViewChangeTime > now ? sent : fixed_view_width;
    const int chosen = SetVisualRequests(windows, window_count, w);
    sensory.SetDesireView(fixed_view_width, VQ_High);
    return chosen;
  }
  // Negative when there are no look requests or none passes the narrow filter; the normal search,
  // which has no filter, then decides alone.
  const int narrow = SetVisualRequests(windows, window_count, VW_Narrow);
  if (narrow < 0) {
    const int normal = SetVisualRequests(windows, window_count, VW_Normal);
    sensory.SetDesireView(VW_Normal, VQ_High);
    return normal;
  }
  // The best narrow window moves to slot 0 and the count drops to 1, so the normal windows
  // overwrite the other narrow ones.
  const VisualRequest keep = windows[narrow];
  windows[narrow] = windows[0];
  windows[0] = keep;
  window_count = 1;
  const int normal = SetVisualRequests(windows, window_count, VW_Normal);
  if (normal < 0) {
    Log::rec.LogAction(0, "bug, shouldn't be here");
    sensory.SetDesireView(VW_Normal, VQ_High);
    return 0;
  }
  // A tie goes to the normal width.
  const bool narrow_wins = windows[0].RequestedPriority() > windows[normal].priority;
  sensory.SetDesireView(narrow_wins ? VW_Narrow : VW_Normal, VQ_High);
  return sent == VW_Narrow ? 0 : normal;
}

// ---------------------------------------------------------------------------------------
// The end of the cycle
// ---------------------------------------------------------------------------------------

void Mediator::mediation() {
  const int a = SetVisualRequests();
  PrioredCommand best;
  Getbestaction(best);
  if (!commands.Empty()) Log::rec.LogAction(6, "action priority %.2f", best.priority);
  // Where the body will face once the best command is carried out; the neck turn is computed
  // against this, not against the present direction.
  float b = BodyAfterBest(best);
  Behaviors& motion = Agent::motion;
  Command neck;

  if (best.type != CMD_none && best.type != CMD_stay) {
    Skill::action.execute(best);
    if (a >= 0) {
      motion.turn_neck_to(windows[a].RequestedAngle_(), b, neck);
      Skill::action.execute(neck);
    }
  } else if (a >= 0 && MovedThisCycle()) {
    // The body has already been used by the move, so the look is served by the neck alone.
    motion.turn_neck_to(windows[a].RequestedAngle_(), b, neck);
    Skill::action.execute(neck);
  } else if (a >= 0) {
    const float look = windows[a].RequestedAngle_();
    const float body = wm::Self.bodyfacing;
    Command turn;
    float target = look;
    // A stay may carry a wished body direction in param2; a value above 180 means no wish, and the
    // body then turns towards the look itself.
    if (best.type == CMD_stay && best.param2 <= 180.0f) {
      const float d = best.param2;
      const float reach = Skill::action.Max_TurnAng();
      const float neck_max = ServerParam::max_neck_angle;
      // The body directions this cycle's turn reaches, and those that keep the look
      // within the neck's range: two arcs around body and look.
      const bool meet = std::fabs(NormalizeAngle(look - body)) <= reach + neck_max;
      if (meet) {
        const bool d_fits = std::fabs(NormalizeAngle(d - body)) <= reach &&
                            std::fabs(NormalizeAngle(d - look)) <= neck_max;
        // The wished direction is taken if this turn reaches it and the neck can still reach the
        // look from there. Otherwise the body goes to the edge of the neck's range on the wished
        // side: look 100, wish 0 and a neck limit of 90 give 10.
        if (d_fits) target = d;
        else if (NormalizeAngle(look - d) > 0.0f) target = look - neck_max;
        else target = look + neck_max;
      } else {
        // The look is out of reach this cycle. The target is the direction nearest the wish from
        // which the neck could cover the look: with look 170 and a limit of 90, a wish of 100
        // stays 100 and a wish of 0 becomes 80.
        target = NormalizeAngle(look - std::min(std::max(NormalizeAngle(look - d),
                                                         ServerParam::min_neck_angle),
                                                neck_max));
      }
    }
    // The neck is aimed from the angle turn_to reports, not from the target, as the turn may fall
    // short of it.
    const float turned = motion.turn_to(NormalizeAngle(target), turn);
    b = NormalizeAngle(body + turned);
    if (best.type == CMD_stay && best.param2 <= 180.0f &&
        std::fabs(NormalizeAngle(look - body)) > Skill::action.Max_TurnAng() + ServerParam::max_neck_angle)
      Log::rec.LogAction(0, "smart stay(dbdfc%.0f, v%.0f, bdfy%.0f)", best.param2, look, b);
    motion.turn_neck_to(look, b, neck);
    Skill::action.execute(turn);
    Skill::action.execute(neck);
  }
  feedback(best, a);
}

void Mediator::feedback(const PrioredCommand& best, int) {
  const int now = wm::CurrentCycle();
  last_action_type = best.action_type;
  last_cmd_type = best.type;
  const char* text = ActionText(best.action_type);
  const BallHandle& handler = Agent::ballhandle;
  switch (best.action_type) {
    // The ball actions carry the ball handler's choice: receiver, speed and direction.
    case Action_pass_waiting:
    case Action_pass:
      Log::rec.LogAction(6, "%s to %d(spd %.2f,angle %.1f)", text, handler.BestPass.Receiver, handler.BestPass.Speed,
                         handler.BestPass.Direction);
      break;
    case Action_shoot:
      Log::rec.LogAction(6, "Shoot (spd %.2f angle %.2f)", handler.BestShoot.speed, handler.BestShoot.angle);
      break;
    case Action_dribble:
      Log::rec.LogAction(6, "Dribble ang %.1f", handler.DribbleDirection);
      break;
    default:
      // An idle cycle is logged just during play-on with the clock running, which keeps stopped
      // play out of the log.
      if (text != nullptr &&
          (best.action_type != Action_none ||
           (wm::situation.PlayMode == PM_Play_On && !wm::situation.ClockStopped)))
        Log::rec.LogAction(6, "%s", text);
  }
  // Kinds not listed leave the ball stamps and ball_leaves untouched, so these keep describing the
  // last ball action.
  switch (best.action_type) {
    case Action_pass_waiting:
    case Action_dribble:
    case Action_fast_dribble:
    case Action_turn_ball:
    case Action_hold_ball:
    case Action_avoid_enemy:
      last_ball_action_cycle = now;
      ball_leaves = false;
      break;
    case Action_shoot:
    case Action_clear_ball:
      last_ball_action_cycle = now;
      ball_leaves = true;
      break;
    case Action_pass:
      last_ball_action_cycle = now;
      // A pass may take several kicks; pass_final_kick tells whether this one sends the ball off.
      ball_leaves = pass_final_kick;
      last_pass_cycle = now;
      break;
    default:
      break;
  }
}

// Moves the stored cycle stamps back by one, so a width fixed at cycle 100 counts as fixed at 99.
// A further stamp kept in this class would need the same step.
void Mediator::TimeShift() {
  --fixed_width_cycle;
  --last_ball_action_cycle;
  --last_pass_cycle;
}
