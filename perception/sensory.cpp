/*
 * Turns the server's text messages into agent state and then brings the world model up to date
 * from it. Parse picks a parser from a few letters of the message; the parsers check the cycle,
 * and for see and sense_body the numbers too, before they store anything and raise flags such as
 * NewSight and NewSense. Update later consumes those flags: own player first, then ball and other
 * players, then the players seen without number, then the direction confidences, and at the end
 * Reset clears them. Each see also triggers the choice of view width, timed from the last
 * sense_body. Sense readings alternate between two slots chosen by SenseBuffer, so the previous
 * one stays readable.
 */
#include "perception/sensory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/netif.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "runtime/stopwatch.h"
#include "skills/skill.h"
#include "skills/visualsystem.h"
#include "worldmodel/unknownplayer.h"
#include "worldmodel/worldmodel.h"

namespace {

// Length of a received text, bounded by the receive buffer.
std::size_t text_length(const char* text) {
  // The scan gives up at 8192 characters, so a buffer without a terminator cannot send it on
  // without end.
  const std::size_t cap = 8192;
  std::size_t n = 0;
  while (n < cap && text[n]) ++n;
  return n;
}

// The character k places after p, or NUL when the text ends before it.
char char_at(const char* p, int k) {
  // Walks instead of indexing, so nothing behind the terminator is read: "ab" with k = 5 stops at
  // the third character and gives NUL.
  for (int i = 0; i < k; ++i)
    if (!p[i]) return '\0';
  return p[k];
}

// A width outside the enum reads as "normal", and a quality other than VQ_Low as "high", so a
// message always gets valid words.
const char* width_name(int w) { return w == VW_Narrow ? "narrow" : w == VW_Wide ? "wide" : "normal"; }
const char* quality_name(int q) { return q == VQ_Low ? "low" : "high"; }

}  // namespace

Sensory::Sensory() {
  SenseBody[0].armtarget = TVector<float>(0, 0);
  SenseBody[1].armtarget = TVector<float>(0, 0);
}

// On success the cursor stands just behind the number, ready for the message body; on failure
// neither cursor nor T changes. A negative number such as -1 passes the digit test and is then
// refused by the range check, which gives the more exact error.
bool Sensory::ReadCycle(const char*& cursor, int& T, const char* kind) {
  // The cycle is the first integer after the keyword, which holds no digit.
  const char* p = cursor;
  while (*p && *p != ' ') ++p;
  while (*p == ' ') ++p;
  if (!((*p >= '0' && *p <= '9') || (*p == '-' && p[1] >= '0' && p[1] <= '9'))) {
    my_error("%s message without cycle", kind);
    return false;
  }
  const int value = get_int(p);
  if (value < 0 || value > MAX_CYCLE) {
    my_error("%s message with cycle %d out of range", kind, value);
    return false;
  }
  T = value;
  cursor = p;
  return true;
}

// The character at index 3 separates most keywords, counting the opening parenthesis as index 0:
// "(see" has 'e', "(sense_body" 'n', "(fullstate" 'l'. Where it is shared, index 1 decides, as for
// "(hear" and "(change_player_type". "(player_param" and "(player_type" agree up to index 7, so
// index 8 tells them apart.
SensorMessageKind Sensory::Classify(const char* text) {
  const std::size_t len = text_length(text);
  // Characters beyond the end of the text read as NUL and match no case.
  auto at = [&](std::size_t i) { return i < len ? text[i] : '\0'; };
  switch (at(3)) {
    case 'e': return SensorMessageKind::See;
    case 'n': return SensorMessageKind::SenseBody;
    case 'a':
      if (at(1) == 'h') return SensorMessageKind::Hear;
      if (at(1) == 'c') return SensorMessageKind::ChangePlayerType;
      if (at(1) == 'p' && at(8) == 'p') return SensorMessageKind::PlayerParam;
      if (at(1) == 'p' && at(8) == 't') return SensorMessageKind::PlayerType;
      return SensorMessageKind::Other;
    case 'r': return at(1) == 's' ? SensorMessageKind::ServerParam : SensorMessageKind::Other;
    case 'o': return SensorMessageKind::Score;
    case 'l': return SensorMessageKind::Fullstate;
    default: return SensorMessageKind::Other;
  }
}

void Sensory::Parse(const char* text) {
  if (text == nullptr) return;
  // Taken before the message is read, so during and after a sense_body it still holds the cycle of
  // the sense before it.
  ParseSenseTime = LastSenseTime;
  const std::size_t len = text_length(text);
  const SensorMessageKind kind = Classify(text);
  MessageKind = kind;
  // The parameter parsers read the text after the keyword; a message that ends before
  // it carries nothing to read.
  switch (kind) {
    case SensorMessageKind::See: ParseSee(text); break;
    case SensorMessageKind::SenseBody: ParseSenseBody(text); break;
    case SensorMessageKind::Hear: ParseHear(text); break;
    case SensorMessageKind::Fullstate: ParseFullstate(text); break;
    case SensorMessageKind::ChangePlayerType:
      // "(change_player_type" has 19 characters, so offset 20 also steps over the blank. The
      // length test keeps the pointer at or before the terminator; the other offsets below follow
      // the same rule.
      if (len >= 20) Parse_PlayerTypeChange(text + 20);
      break;
    case SensorMessageKind::PlayerParam:
      if (len >= 13) Parse_PlayerParams(text + 13);
      break;
    case SensorMessageKind::PlayerType:
      if (len >= 12) Parse_PlayerTypes(text + 12);
      break;
    case SensorMessageKind::ServerParam:
      if (len >= 14) Parse_ServerParams(text + 14);
      break;
    case SensorMessageKind::Score:
    case SensorMessageKind::Other:
      break;
  }
}

void Sensory::ParseSee(const char* text) {
  // The arrival must be stamped before the view decision, which measures the time from sense_body
  // to this sight. Both happen before the text is checked, so a see that is then skipped can still
  // cause a view change.
  World::stopwatch.TimeArrival(SightReceived, LastSenseTime);
  Make_ViewModeDecision();
  const char* cursor = text;
  int T = 0;
  if (!ReadCycle(cursor, T, "see") || !SightInRange(cursor)) {
    MessageKind = SensorMessageKind::Other;  // nothing new for the control thread
    return;
  }
  const int previous = LastSightTime;
  PrevSightTime = LastSightTime;
  LastSightTime = T;
  if (T < previous) return;  // an older sight is dropped
  Parse_Sight(T, cursor);
  // Counts the sights that arrive before the next Reset. The first sets NewSight and the second
  // adds SecondSight. A third starts over with NewSight alone and drops the pending sense, hear
  // and forget flags.
  if (SecondSight) {
    NewSense = NewHear = SecondSight = ForgetRequest = false;
    NewSight = true;
  } else if (NewSight) {
    SecondSight = true;
  } else {
    NewSight = true;
  }
}

void Sensory::ParseSenseBody(const char* text) {
  const char* cursor = text;
  int T = 0;
  SenseBodyReading reading;
  if (!ReadCycle(cursor, T, "sense_body") || !ReadSenseBody(cursor, reading)) {
    MessageKind = SensorMessageKind::Other;  // nothing new for the control thread
    return;
  }
  // A second sense_body with the same cycle means the clock stands still. The comparison must come
  // before LastSenseTime is overwritten, and UpdateTime before StoreSense, which consults the
  // situation's ClockStopped to decide whether an equal cycle opens a new slot.
  const bool stopped = T == LastSenseTime;
  ClockStopped = stopped;
  wm::situation.UpdateTime(stopped, T);
  LastSenseTime = T;
  World::stopwatch.TimeArrival(SenseReceived, T);
  StoreSense(T, reading);
  ViewChangePending = false;
  SenseRecordTime = T;
  NewSense = true;
}

void Sensory::ParseHear(const char* text) {
  const char* cursor = text;
  int T = 0;
  if (!ReadCycle(cursor, T, "hear")) {
    MessageKind = SensorMessageKind::Other;
    return;
  }
  TeamSayTaken = false;
  Parse_Sound(T, cursor);
  LastHearTime = T;
  NewHear = true;
}

void Sensory::ParseFullstate(const char* text) {
  const char* cursor = text;
  int T = 0;
  if (!ReadCycle(cursor, T, "fullstate")) {
    MessageKind = SensorMessageKind::Other;
    return;
  }
  // A fullstate moves the same sight times as a see, but it raises no NewSight and makes no view
  // decision.
  PrevSightTime = LastSightTime;
  LastSightTime = T;
  Parse_Fullstate(T, cursor);
  World::stopwatch.TimeArrival(FullstateReceived, LastSenseTime);
}

// Groups the message did not contain are not checked: without has_arm the arm and focus values are
// ignored, and without has_focus the focus and tackle values. The finiteness test in within also
// refuses NaN and infinity. With a stamina_max of 8000, a stamina of 8000 passes and 8001 fails
// the whole reading.
bool SenseBodyInRange(const SenseBodyReading& s, float stamina_max) {
  const SenseBodyInfo& v = s.info;
  auto within = [](float x, float lo, float hi) { return std::isfinite(x) && x >= lo && x <= hi; };
  auto count = [](int n) { return n >= 0 && n <= Sensory::MAX_SENSE_COUNT; };
  // The server sends the stamina up to its maximum and an effort up to 1; a speed
  // (quantised |v|, after decay) stays far below 10 m per cycle; directions are
  // degrees relative to the body or head.
  const float top = std::max(stamina_max, 0.0f);
  if (!within(v.stamina, 0.0f, top) || !within(v.effort, 0.0f, 1.0f)) return false;
  if (!within(v.speed, 0.0f, Sensory::MAX_SENSE_SPEED)) return false;
  if (!within(v.speeddir, -360.0f, 360.0f) || !within(v.headangle, -180.0f, 180.0f)) return false;
  for (int n : {v.kickcount, v.dashcount, v.turncount, v.saycount, v.turnneckcount, s.catchcount,
                s.movecount, s.changeviewcount})
    if (!count(n)) return false;
  if (!s.has_arm) return true;
  if (!count(v.armmovable) || !count(v.armexpires) || !count(v.armcount)) return false;
  if (!within(v.armtarget.x, -1000.0f, 1000.0f) || !within(v.armtarget.y, -360.0f, 360.0f)) return false;
  if (!s.has_focus) return true;
  if (s.focusside != 'n' && s.focusside != 'l' && s.focusside != 'r') return false;
  // Side 'n' stands for no target and carries no number, so the 1-11 check applies only to 'l' and
  // 'r'.
  if (s.focusside != 'n' && (s.focusnumber < 1 || s.focusnumber > 11)) return false;
  return count(v.focuscount) && count(v.tackleexpires) && count(v.tacklecount);
}

// Fills only the passed reading and leaves the object's own state alone, so a message refused
// halfway has no effect on the stored records. The caller hands an accepted reading to StoreSense.
bool Sensory::ReadSenseBody(const char* text, SenseBodyReading& s) const {
  const char* cursor = text;
  get_word(cursor);  // the word view_mode
  if (!*cursor) {
    my_error("sense_body without view mode");
    return false;
  }
  // "view_mode " is 10 characters long, so index 10 is the first letter of the quality word: 'h'
  // for high, 'l' for low. Any other letter keeps the current quality and is only reported.
  const char ql = char_at(cursor, 10);
  s.quality = ViewQuality;
  if (ql == 'h') s.quality = VQ_High;
  else if (ql == 'l') s.quality = VQ_Low;
  else my_error("Unknown view quality");

  if (ql) {
    cursor += 10;         // onto the quality word
    get_next_word(cursor);  // onto the width word
  } else {
    // With no quality word the cursor goes to the terminator; adding 10 could step past the end of
    // the text.
    cursor += std::strlen(cursor);
  }
  // The second letter is used because "normal" and "narrow" share their first: 'i' is wide, 'o'
  // normal, 'a' narrow. Any other letter keeps the current width.
  const char wl = char_at(cursor, 1);
  s.width = ViewWidth;
  if (wl == 'i') s.width = VW_Wide;
  else if (wl == 'o') s.width = VW_Normal;
  else if (wl == 'a') s.width = VW_Narrow;
  else my_error("Unknown view quality");

  SenseBodyInfo& v = s.info;
  // The readers advance the cursor from number to number, so these calls must stay in the order in
  // which the server prints the fields. One call too many or too few would shift every value after
  // it.
  v.stamina = get_float(cursor);
  v.effort = get_float(cursor);
  v.speed = get_float(cursor);
  v.speeddir = get_float(cursor);
  v.headangle = get_float(cursor);
  v.kickcount = get_int(cursor);
  v.dashcount = get_int(cursor);
  v.turncount = get_int(cursor);
  v.saycount = get_int(cursor);
  v.turnneckcount = get_int(cursor);
  s.catchcount = get_int(cursor);
  s.movecount = get_int(cursor);
  s.changeviewcount = get_int(cursor);
  s.has_arm = *cursor != '\0';
  if (s.has_arm) {
    v.armmovable = get_int(cursor);
    v.armexpires = get_int(cursor);
    const float tx = get_float(cursor);
    const float ty = get_float(cursor);
    v.armtarget = TVector<float>(tx, ty);
    v.armcount = get_int(cursor);
    // 18 characters on: past "))", a blank, "(focus (target " to the target's first letter.
    const char fl = char_at(cursor, 18);
    s.has_focus = fl != '\0';
    if (s.has_focus) {
      cursor += 18;
      s.focusside = fl;
      // The word "none" is followed by no player number. Reading one here would swallow the focus
      // count and move the tackle values up by one.
      if (fl != 'n') s.focusnumber = get_int(cursor);
      v.focuscount = get_int(cursor);
      v.tackleexpires = get_int(cursor);
      v.tacklecount = get_int(cursor);
    }
  }
  // The check comes last because it needs the whole reading: one bad number rejects all of it, and
  // no part is stored.
  if (!SenseBodyInRange(s, ServerParam::stamina_max)) {
    my_error("sense_body with a number out of range, skipped");
    return false;
  }
  return true;
}

// Stores a reading without the clock, arrival and flag updates that ParseSenseBody makes; a
// refused text changes nothing.
void Sensory::Parse_Sense(int T, const char* text) {
  SenseBodyReading s;
  if (ReadSenseBody(text, s)) StoreSense(T, s);
}

// The view mode is taken over on each call. The body values go into a new slot only when the cycle
// is new or the clock stands still, so a repeated reading of a running cycle does not push the
// previous record out.
void Sensory::StoreSense(int T, const SenseBodyReading& s) {
  ViewQuality = s.quality;
  PrevViewWidth = ViewWidth;
  ViewWidth = s.width;
  const SenseBodyInfo& v = s.info;
  if (T != SenseRecordTime || wm::situation.ClockStopped) {
    PrevSenseRecordTime = SenseRecordTime;
    SenseRecordTime = T;
    // The swap happens before writing, so the newest record moves to the "previous" place and the
    // older one is overwritten.
    SenseBuffer = 1 - SenseBuffer;
    SenseBodyInfo& r = SenseBody[SenseBuffer];
    r.time = T;
    r.stamina = v.stamina;
    r.effort = v.effort;
    r.speed = v.speed;
    r.speeddir = v.speeddir;
    r.headangle = v.headangle;
    r.viewwidth = ViewWidth;
    r.viewquality = ViewQuality;
    r.kickcount = v.kickcount;
    r.dashcount = v.dashcount;
    r.turncount = v.turncount;
    r.saycount = v.saycount;
    r.turnneckcount = v.turnneckcount;
  }

  // The arm and focus groups go into the current slot even when no swap took place. A message
  // without them leaves the values this slot already held.
  SenseBodyInfo& r = SenseBody[SenseBuffer];
  if (!s.has_arm) return;
  r.armmovable = v.armmovable;
  r.armexpires = v.armexpires;
  r.armtarget = v.armtarget;
  r.armcount = v.armcount;
  if (!s.has_focus) return;  // the message ends before its focus group
  if (s.focusside == 'n') r.focustarget = -1;
  else r.focustarget = s.focusside == wm::situation.MySide ? s.focusnumber : s.focusnumber + 11;
  r.focuscount = v.focuscount;
  r.tackleexpires = v.tackleexpires;
  r.tacklecount = v.tacklecount;
}

// A cycle other than the newest gets the other slot without a comparison, so a caller that needs
// an exact cycle has to look at the time field of the result.
const SenseBodyInfo& Sensory::GetSenseBodyInfo(int t) const {
  return t == SenseRecordTime ? SenseBody[SenseBuffer] : SenseBody[1 - SenseBuffer];
}

// Uses the slot rule of StoreSense, but takes given values and overwrites the current slot when
// the cycle repeats. The arm and focus fields and the object's own ViewWidth and ViewQuality stay
// as they are.
void Sensory::SetMySensedInfo(int T, float stamina, float effort, float speed, float speeddir,
                              float headangle, int viewwidth, int viewquality, int kick, int dash,
                              int turn, int say, int turnneck) {
  if (T != SenseRecordTime || wm::situation.ClockStopped) {
    PrevSenseRecordTime = SenseRecordTime;
    SenseRecordTime = T;
    SenseBuffer = 1 - SenseBuffer;
  }
  SenseBodyInfo& r = SenseBody[SenseBuffer];
  r.time = T;
  r.stamina = stamina;
  r.effort = effort;
  r.speed = speed;
  r.speeddir = speeddir;
  r.headangle = headangle;
  r.viewwidth = viewwidth;
  r.viewquality = viewquality;
  r.kickcount = kick;
  r.dashcount = dash;
  r.turncount = turn;
  r.saycount = say;
  r.turnneckcount = turnneck;
}

// Accepts "(init l 7 before_kick_off)" and "(reconnect l play_on)". A reconnect reply names no
// uniform number, so that comes from the client parameters. The mode may be missing in both, and
// the limit of 63 characters leaves room for its terminator. Nothing is changed before side and
// number have passed the check.
bool Sensory::Parse_initialize_message(const char* text) {
  char side = 0;
  int number = 0;
  char mode[64] = "";
  if (std::strncmp(text, "(init", 5) == 0) {
    if (std::sscanf(text, "(init %c %d %63[^)]", &side, &number, mode) < 2) return false;
  } else if (std::strncmp(text, "(reconnect", 10) == 0) {
    if (std::sscanf(text, "(reconnect %c %63[^)]", &side, mode) < 1) return false;
    number = ClientParam::IP_reconnect;
  } else {
    return false;
  }
  // A reply naming no side or a uniform number outside 1-11 is not a usable reply.
  if ((side != 'l' && side != 'r') || number < 1 || number > 11) return false;
  wm::situation.MySide = side;
  SetMyNumber(number);
  if (side == 'r') {
    wm::situation.TheirSide = 'l';
    MyGoal = Goal_R;
    TheirGoal = Goal_L;
  } else {
    wm::situation.TheirSide = 'r';
    MyGoal = Goal_L;
    TheirGoal = Goal_R;
  }
  // The roles are looked up after SetMyNumber because that call may have rearranged the role map.
  // The two goalie checks only report a mismatch; the reply is accepted all the same.
  const int me = Agent::MyNumber;
  const int goalie_role = FieldParam::FP_goalie_number;
  const int my_role = (me >= 1 && me <= 11) ? wm::rolemap.RoleOfNumber(me) : -1;
  const int goalie_player =
      (goalie_role >= 1 && goalie_role <= 11) ? wm::rolemap.NumberOfRole(goalie_role) : -1;
  if (ClientParam::goalie && my_role != goalie_role)
    my_error("goalie number inconsistent with me being goalie");
  if (!ClientParam::goalie && goalie_player == me) my_error("I should be the goalie");
  // The first letter is enough here: a mode starting with 'b' is taken as before kick-off,
  // anything else, even an empty mode, as play on. The first kick-off is counted as the left
  // side's, hence KO_Theirs for a player on the right.
  if (mode[0] == 'b') {
    wm::situation.HearMode(PM_Before_Kick_Off);
    wm::situation.SetKickOffMode(side == 'r' ? KO_Theirs : KO_Mine);
  } else {
    wm::situation.HearMode(PM_Play_On);
  }
  return true;
}

// A negative ClientParam::Number means no role was asked for, and the player takes the one the map
// gives. Otherwise the map is bent to the wish: with uniform number 7 mapped to role 7 and Number
// 9, Forcefix(7, 9) is called. Both values must lie in 1-11 for that.
void Sensory::SetMyNumber(int n) {
  Agent::MyNumber = n;
  const int role = (n >= 1 && n <= 11) ? wm::rolemap.RoleOfNumber(n) : -1;
  if (ClientParam::Number < 0) ClientParam::Number = role;
  if (role != ClientParam::Number && n >= 1 && n <= 11 && ClientParam::Number >= 1 &&
      ClientParam::Number <= 11)
    wm::rolemap.Forcefix(n, ClientParam::Number);
  Log::rec.SetPlayerNumber(n);
  Log::recmsg.SetPlayerNumber(n);
  Log::logmat.SetPlayerNumber(n);
}

// Only records the wish; Make_ViewModeDecision sends it when the next see arrives.
void Sensory::SetDesireView(VIEWWIDTH width, VIEWQUALITY quality) {
  DesireWidth = width;
  DesireQuality = quality;
  Log::recmsg.LogAction(0, "desire width%d, quality%d", width, quality);
}

void Sensory::PredictViewChangeCycle(int width, float elapsed) {
  const float step = static_cast<float>(ServerParam::simulator_step);
  if (step <= 0.0f) return;
  // Adds the sight interval and the time already gone in this cycle, in units of a cycle. With
  // sense cycle 100, an interval of 75 ms, 40 ms elapsed and a step of 100 ms the sum is 101.15,
  // which is cut to 101.
  const float cycle = LastSenseTime + (SightInterval(width, VQ_High) + elapsed) / step;
  // Without a stamped sense_body (before the first one) the elapsed time is no time
  // within a cycle: the prediction stays as it was.
  if (!(cycle >= -1.0f && cycle <= static_cast<float>(MAX_CYCLE))) return;
  wm::Self.ViewChangeTime = static_cast<int>(cycle);
}

void Sensory::change_view(VIEWWIDTH width, VIEWQUALITY quality) {
  char msg[32];
  std::snprintf(msg, sizeof msg, "(change_view %s %s)", width_name(width), quality_name(quality));
  Network::send_message(msg, Network::sock);
  // Noted before the offline return, so a replay also knows the requested mode. For a live client,
  // event 0 must be stamped next, since both the log record and the prediction read it.
  NoteViewChangeSent(width, quality);
  if (ClientParam::do_offclient) return;  // the offline replay stops here
  World::stopwatch.TimeEvent(0);
  // The match record keeps the change (kind 2) so that a replay can stamp it again; the
  // stamp's microseconds follow as a fifth field, which a reader of four fields leaves.
  const UniformTime stamp = World::stopwatch.GetRawData_Event(0);
  Log::logmat.LogAction(4, "%d %d %lld %d %d %lld", 2, 0, stamp.sec, static_cast<int>(width),
                        static_cast<int>(quality), stamp.usec);
  PredictAfterViewChange(width);
}

// Uses the time from the arrival of the current sense_body to event 0, the moment the change was
// sent. With a stopped clock the earlier prediction stays.
void Sensory::PredictAfterViewChange(int width) {
  if (wm::situation.ClockStopped) return;
  const Stopwatch& watch = World::stopwatch;
  const float elapsed =
      watch.ScaledMs(watch.GetRawData(SenseReceived, LastSenseTime), watch.GetRawData_Event(0));
  PredictViewChangeCycle(width, elapsed);
}

void Sensory::NoteViewChangeSent(int width, int quality) {
  RequestedWidth = width;
  RequestedQuality = quality;
  ViewChangePending = true;
}

// A wish for normal or wide is sent as soon as the reported width differs; a difference in quality
// alone sends nothing. A wish for narrow is followed only when the timing allows it, and until
// then the view is held at normal.
void Sensory::Make_ViewModeDecision() {
  const float E = World::stopwatch.MsCheckBetween(SenseReceived, SightReceived, LastSenseTime, -1.0f);
  bool changed = false;
  if (DesireWidth != VW_Narrow) {
    if (ViewWidth != DesireWidth) {
      change_view(DesireWidth, DesireQuality);
      changed = true;
    }
  } else {
    Log::recmsg.LogAction(16, "elapsed_time %d", static_cast<int>(E));
    // Narrow is chosen when the next narrow sight would come no earlier than about the next
    // sense_body, with 2 ms of tolerance. For an interval of 50 ms and a sense step of 100 ms, E =
    // 60 gives 108 and fits, while E = 30 gives 78 and does not.
    const bool narrow_fits = static_cast<float>(SightInterval(VW_Narrow, VQ_High)) + E - 2.0f >=
                             static_cast<float>(ServerParam::sense_body_step);
    if (narrow_fits) {
      if (ViewWidth != VW_Narrow) {
        change_view(VW_Narrow, DesireQuality);
        changed = true;
      }
    } else if (ViewWidth == VW_Narrow || ViewWidth == VW_Wide) {
      change_view(VW_Normal, DesireQuality);
      changed = true;
    }
    Log::recmsg.LogAction(3, "%d narrow %.1f, work%d, chv%d", LastSenseTime.load(), E, narrow_fits ? 1 : 0,
                          changed ? 1 : 0);
  }
  Log::recmsg.LogAction(16, "ChangeView(%d) %d", changed ? 1 : 0, DesireWidth);
  // After a change, change_view has already made the prediction. Here the requested width is used
  // rather than ViewWidth, which lags until a sense_body reports the change.
  if (!changed && !wm::situation.ClockStopped) PredictViewChangeCycle(RequestedWidth, E);
}

// The order matters: forgetting comes before new sightings are merged, the own player is updated
// before the others because seen positions are relative to it, and Update_dirconf needs NewSight
// before Reset clears it.
void Sensory::Update() {
  Log::rec.SetCycle(LastSenseTime);
  Log::recmsg.SetCycle(LastSenseTime);
  Log::logmat.SetCycle(LastSenseTime);
  const int now = wm::situation.CurrentTime;
  if (NewSight && !wm::situation.ClockStopped && LastSightTime < now - 2)
    my_error("Last sight shouldn't be so out of date");
  Skill::action.ActionsInvalidation();
  if (ForgetRequest) ForgetAll(false);
  wm::Self.update(now);
  Update_others(now);
  Update_dirconf(now, NewSight);
  Skill::action.PreProcess();
  if (wm::situation.ClockStopped) ++wm::situation.StoppedCycles;
  Reset();
  wm::situation.LastSightCycle = LastSightTime;
  wm::situation.UpdateMode();
  Perceptron::visualsystem.PredictNextSightInf();
}

void Sensory::Update_others(int now) {
  const int speaker = Perceptron::auditorysystem.SpeakerAt(now - 1);
  if (speaker >= 0) Log::rec.LogAction(13, "speaker%d time%d", speaker, now - 1);
  wm::ball.Prior_update();
  wm::ball.update(now);
  for (auto& p : wm::MyTeam) {
    p.Prior_update();
    p.update(now);
  }
  for (auto& p : wm::TheirTeam) {
    p.Prior_update();
    p.update(now);
  }
  wm::UnknownTheirPlayerList.Prior_update();
  wm::UnknownMyPlayerList.Prior_update();
  wm::TeamlessPlayerList.Prior_update();
  // The sights not yet processed: only the last 3 can still be in the records, so a
  // wild cycle number cannot make this loop long.
  NumProcessedSights = 0;
  int first = LastProcessedSight + 1;
  // With LastProcessedSight 40 and LastSightTime 50 the loop covers 48, 49 and 50. A cycle without
  // a record is skipped and does not advance LastProcessedSight.
  if (first < LastSightTime - 2) first = LastSightTime - 2;
  for (int j = first; j <= LastSightTime; ++j) {
    if (!HasSight(j)) continue;
    // The global positions of the records must be worked out first, as the identification compares
    // them with the players' positions. Those were brought up to date above for the same reason.
    UpdateUnkPlayers(j);
    IdentifyUnkPlayers(j);
    LastProcessedSight = j;
    wm::Self.LastProcessedSight = j;
    wm::Self.LastUnkSightTime = j;
    if (NumProcessedSights < 3) ProcessedSights[NumProcessedSights++] = j;
  }
  wm::UnknownTheirPlayerList.update(now);
  wm::UnknownMyPlayerList.update(now);
  wm::TeamlessPlayerList.update(now);
  wm::ball.update_end();
  wm::Self.update_end();
  for (auto& p : wm::MyTeam) p.update_end();
  for (auto& p : wm::TheirTeam) p.update_end();
  wm::UnknownTheirPlayerList.update_end();
  wm::UnknownMyPlayerList.update_end();
  wm::TeamlessPlayerList.update_end();
  if (Log::rec.CanLog(13)) {
    wm::UnknownMyPlayerList.LogList(23);
    wm::UnknownTheirPlayerList.LogList(45);
    wm::TeamlessPlayerList.LogList(67);
  }
}

// ---------------------------------------------------------------------------------------
// Players seen without number
// ---------------------------------------------------------------------------------------

namespace {

// The larger of the absolute x and y differences between a candidate and a record.
float MatchDistance(const Player& p, const VisualUnkPlayer& r) {
  return std::max(std::fabs(p.pos.x - r.gpos.x), std::fabs(p.pos.y - r.gpos.y));
}

bool SeenAt(const Player& p, int T) {
  // A player with a sighting of cycle T already accounts for one object of that sight, so the
  // searches below pass over it rather than give it a second one.
  PolarSighting sg;
  return p.GetSighting(T, sg);
}

// The nearest candidate of a list's old entries below the bound (ties keep the earlier).
Player* NearestInList(UnknownPlayerList& list, const VisualUnkPlayer& r, int T, float& bound) {
  // The bound works both ways: it limits the search and comes back as the distance found. A
  // following search with the same variable can therefore succeed only with a strictly nearer
  // candidate.
  Player* best = nullptr;
  for (int i = 0; i < list.Candidates() && i < UnknownPlayerList::MAX_NODES; ++i) {
    Player& p = list.Item(i);
    if (&p == &wm::NULLPLAYER || SeenAt(p, T) || !(p.conf > ClientParam::identify_min_conf)) continue;
    const float d = MatchDistance(p, r);
    if (d < bound) {
      bound = d;
      best = &p;
    }
  }
  return best;
}

// The nearest of the 11 slots of a team below the bound.
Player* NearestInTeam(Player* team, const VisualUnkPlayer& r, int T, float& bound, bool skip_me,
                      bool goalie_exempt) {
  Player* best = nullptr;
  for (int i = 0; i < 11; ++i) {
    Player& p = team[i];
    if (skip_me && i + 1 == Agent::MyNumber) continue;
    if (SeenAt(p, T)) continue;
    // Candidates of low confidence are passed over, as their position says little. The goalie may
    // be exempt; IdentifyUnkPlayers asks for that only when it searches the opponents.
    if (!(p.conf > ClientParam::identify_min_conf) && !(goalie_exempt && p.is_goalie)) continue;
    const float d = MatchDistance(p, r);
    if (d < bound) {
      bound = d;
      best = &p;
    }
  }
  return best;
}

}  // namespace

// Accepts a null player, so the result of a search can be passed in directly, and false means that
// the caller should try its next source. IsSamePlayer has the last word even on the nearest
// candidate.
bool Sensory::AppointUnkPlayer(Player* player, VisualUnkPlayer* record) {
  if (!player || !record || player == &wm::NULLPLAYER) return false;
  if (!player->IsSamePlayer(*record)) return false;
  // A player already seen at the record's cycle or later keeps its data; the record is then only
  // marked as assigned.
  if (player->last_seen_time < record->time) {
    player->set_polar(record->dir, record->dist, record->time);
    if (record->hasarm) player->set_arm_tackle(record->pointdir, record->tackle, record->time);
    player->update(record->time);
    // The sighting may be of an earlier cycle than the one the player was carried to.
    if (player->update_time < wm::situation.CurrentTime) player->estimate(wm::situation.CurrentTime);
  }
  record->assigned = true;
  return true;
}

// Records with a known side go first, because they can claim players with more certainty than
// teamless ones. Each is offered to the numbered players, then to the unnumbered list of its side,
// and is enlisted as new if neither takes it.
void Sensory::IdentifyUnkPlayers(int T) {
  const float far = ClientParam::too_different_distance;
  auto side_pass = [&](UnkPlayerSight* sight, Player* team, UnknownPlayerList& list, bool mine) {
    if (!sight) return;
    for (int k = sight->count - 1; k >= 0; --k) {
      VisualUnkPlayer& r = sight->players[k];
      float bound = far;
      if (AppointUnkPlayer(NearestInTeam(team, r, T, bound, mine, !mine), &r)) continue;
      if (AppointUnkPlayer(NearestInList(list, r, T, bound), &r)) continue;
      list.EnList(r);
    }
  };
  side_pass(UnkTheirsOf(T), wm::TheirTeam, wm::UnknownTheirPlayerList, false);
  side_pass(UnkMineOf(T), wm::MyTeam, wm::UnknownMyPlayerList, true);

  UnkPlayerSight* teamless = UnkTeamlessOf(T);
  if (teamless) {
    for (int k = teamless->count - 1; k >= 0; --k) {
      VisualUnkPlayer& r = teamless->players[k];
      // Teamless players beyond feel_distance are left out here and stay open for the goalie step
      // below.
      if (r.dist > ServerParam::feel_distance) continue;
      float bound = far;
      Player* best = nullptr;
      for (int n = 1; n <= 22; ++n) {
        Player& p = wm::GetPlayer(n);
        if (&p == &wm::Self || &p == &wm::NULLPLAYER || SeenAt(p, T) ||
            !(p.conf > ClientParam::identify_min_conf))
          continue;
        const float d = MatchDistance(p, r);
        if (d < bound) {
          bound = d;
          best = &p;
        }
      }
      if (AppointUnkPlayer(best, &r)) continue;
      bound = far;
      // Both searches share one bound, so mine is set only when it is nearer than theirs. If
      // theirs lies at 3, an own candidate at 2 wins, while one at 4 gives null and theirs is
      // used.
      Player* theirs = NearestInList(wm::UnknownTheirPlayerList, r, T, bound);
      Player* mine = NearestInList(wm::UnknownMyPlayerList, r, T, bound);
      if (AppointUnkPlayer(mine ? mine : theirs, &r)) continue;
      if (AppointUnkPlayer(NearestInList(wm::TeamlessPlayerList, r, T, bound), &r)) continue;
      wm::TeamlessPlayerList.EnList(r);
    }
  }

  const int g = wm::FieldInfo.their_goalie;
  if (g >= 1 && g <= 11 && teamless && teamless->count > 0) {
    Player& goalie = wm::TheirTeam[g - 1];
    if (!SeenAt(goalie, T) && goalie.known) {
      VisualUnkPlayer* best = nullptr;
      // The opposing goalie gets twice the usual distance, but only for unassigned records inside
      // their penalty area, where such a match is more plausible.
      float bound = 2.0f * far;
      for (int k = teamless->count - 1; k >= 0; --k) {
        VisualUnkPlayer& r = teamless->players[k];
        if (r.assigned || !wm::PitchInfo.their_penalty_area.IsWithin(r.gpos)) continue;
        const float d = MatchDistance(goalie, r);
        if (d < bound) {
          bound = d;
          best = &r;
        }
      }
      if (best) AppointUnkPlayer(&goalie, best);
    }
  }
  // Closed only after the last pass, since the passes above still search these lists.
  wm::UnknownTheirPlayerList.EndIdentification();
  wm::UnknownMyPlayerList.EndIdentification();
  wm::TeamlessPlayerList.EndIdentification();
}

void Sensory::Update_dirconf(int now, bool newsight) {
  float* conf = wm::FieldInfo.dirdanger.dirconf;
  const int n = ClientParam::num_divisions;
  const float division = ClientParam::division;
  const int dt = now - DirConfTime;
  // A negative time difference counts as 0, which gives a factor of 1, so confidences do not grow
  // through the decay.
  const float decay = std::pow(ClientParam::conf_decay, static_cast<float>(dt > 0 ? dt : 0));
  for (int i = 0; i < n; ++i) conf[i] *= decay;
  if (newsight) {
    const float head = wm::Self.Headfacing(LastSightTime);
    const float half = MySelf::MyViewAngle(VWT_Current);
    const float age = now > LastSightTime ? std::pow(ClientParam::conf_decay, static_cast<float>(now - LastSightTime)) : 1.0f;
    for (int i = 0; i < n; ++i) {
      const float centre = NormalizeAngle((i + 0.5f) * division - head, -180.0f);
      // Only the inner 80 percent of the view counts as seen. With half = 45, head = 0 and
      // division = 5 the limit is 36: sector 6, centred on 32.5, is refreshed and sector 7, on
      // 37.5, is not. A sight two cycles old with a decay of 0.9 gives 0.81 of conf_max.
      if (std::fabs(centre) < 0.8f * half) conf[i] = ClientParam::conf_max * age;
    }
  }
  DirConfTime = now;
  wm::FieldInfo.dirdanger.Update_dirconf();
  wm::FieldInfo.dirdanger.Update_dirdanger(now);
}

void Sensory::ForgetAll(bool scan) {
  for (int n = 1; n <= 11; ++n) {
    // The own player is left out, so the agent does not lose its knowledge of itself.
    if (n != Agent::MyNumber) wm::MyTeam[n - 1].ForgetKnown();
    wm::TheirTeam[n - 1].ForgetKnown();
  }
  wm::UnknownMyPlayerList.clear();
  wm::UnknownTheirPlayerList.clear();
  wm::TeamlessPlayerList.clear();
  if (scan) Perceptron::visualsystem.schemes.AddGoing(VS_Scan_Field::Generate());
}

void Sensory::Initialize() {
  SenseBuffer = 0;
  // -1 lies before the first cycle, so a sense_body of cycle 0 differs from SenseRecordTime and
  // opens a slot.
  LastSightTime = SenseRecordTime = PrevSenseRecordTime = LastHearTime = DirConfTime = -1;
  PrevClosestMarker = No_Marker;
  for (int i = 0; i < ClientParam::num_divisions; ++i) wm::FieldInfo.dirdanger.dirconf[i] = 0.0f;
  DesireWidth = VW_Normal;
  DesireQuality = VQ_High;
}

void Sensory::TimeShift() {
  VisualInfoProcess::TimeShift();
  SenseBuffer = 1 - SenseBuffer;
  // The stamps move back together, so ages measured between them stay the same: a sight at 50 and
  // a sense at 51 become 49 and 50.
  DirConfTime -= 1;
  LastSenseTime -= 1;
  ParseSenseTime -= 1;
  LastSightTime -= 1;
  PrevSightTime -= 1;
  SenseRecordTime -= 1;
  LastHearTime -= 1;
  PrevSenseRecordTime -= 1;
}

void Sensory::Reset() { NewSight = NewSense = NewHear = SecondSight = ForgetRequest = false; }
