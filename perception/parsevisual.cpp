/*
 * Turns the text of a see or fullstate message into observations in the world model and keeps a
 * record of each sight by cycle. Parse_Sight walks the message with one shared cursor: for each
 * object ParseName sets the kind and identity, ParseData reads the numbers, and an OBJis method
 * hands the result to the See methods or to the lists of players not fully identified.
 * ParseVisualV8 brings its own ParseData and OBJisPlayer for pointing directions and tackle marks.
 * SightInRange changes no state, so it can refuse a see before Parse_Sight begins storing.
 * UpdateUnkPlayers needs the agent's own position and head facing for the cycle, so it comes after
 * those are known.
 */
#include "perception/parsevisual.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "perception/perceptron.h"
#include "runtime/log.h"
#include "runtime/serverparam.h"
#include "runtime/smp_func.h"
#include "worldmodel/worldmodel.h"

// The order matters: ParseFlagName steps through the numbered rows by arithmetic on MarkerType, so
// names and enumerators must stay in the same sequence, with No_Marker last.
const char* const FlagNameString[NUM_MARKERS] = {
    "Goal_L",    "Goal_R",    "Flag_C",    "Flag_CT",   "Flag_CB",   "Flag_LT",   "Flag_LB",
    "Flag_RT",   "Flag_RB",   "Flag_PLT",  "Flag_PLC",  "Flag_PLB",  "Flag_PRT",  "Flag_PRC",
    "Flag_PRB",  "Flag_GLT",  "Flag_GLB",  "Flag_GRT",  "Flag_GRB",  "Flag_TL50", "Flag_TL40",
    "Flag_TL30", "Flag_TL20", "Flag_TL10", "Flag_T0",   "Flag_TR10", "Flag_TR20", "Flag_TR30",
    "Flag_TR40", "Flag_TR50", "Flag_BL50", "Flag_BL40", "Flag_BL30", "Flag_BL20", "Flag_BL10",
    "Flag_B0",   "Flag_BR10", "Flag_BR20", "Flag_BR30", "Flag_BR40", "Flag_BR50", "Flag_LT30",
    "Flag_LT20", "Flag_LT10", "Flag_L0",   "Flag_LB10", "Flag_LB20", "Flag_LB30", "Flag_RT30",
    "Flag_RT20", "Flag_RT10", "Flag_R0",   "Flag_RB10", "Flag_RB20", "Flag_RB30", "No_Marker"};

// Lower bounds of the printed-distance intervals. They must ascend, because the protocol-7
// ParseData stops its scan at the first entry above the printed value.
const float SBP_DistX[SBP_DIST_COUNT] = {
    0.0f,  0.1f,  0.2f,  0.3f,  0.4f,  0.5f,  0.6f,  0.7f,   0.8f,   0.9f,   1.0f,  1.1f,
    1.2f,  1.3f,  1.5f,  1.6f,  1.8f,  2.0f,  2.2f,  2.5f,   2.7f,   3.0f,   3.3f,  3.7f,
    4.1f,  4.5f,  5.0f,  5.5f,  6.0f,  6.7f,  7.4f,  8.2f,   9.0f,   10.0f,  11.0f, 12.2f,
    13.5f, 14.9f, 16.4f, 18.2f, 20.1f, 22.2f, 24.5f, 27.1f,  30.0f,  33.1f,  36.6f, 40.4f,
    44.7f, 49.4f, 54.6f, 60.3f, 66.7f, 73.7f, 81.5f, 90.0f,  99.5f,  109.9f, 121.5f, 134.3f};

// Representative distance for the entry of SBP_DistX at the same index, so both tables change
// together. A printed 20.1 is entry 40 and stands for 20.111.
const float SBP_DistY[SBP_DIST_COUNT] = {
    0.02617f, 0.105f,  0.208f,  0.305f,  0.411f,  0.525f,  0.607f,  0.708f,   0.82f,    0.906f,
    1.001f,   1.107f,  1.223f,  1.352f,  1.494f,  1.651f,  1.824f,  2.016f,   2.228f,   2.463f,
    2.722f,   3.008f,  3.324f,  3.674f,  4.06f,   4.487f,  4.959f,  5.481f,   6.057f,   6.694f,
    7.398f,   8.176f,  9.036f,  9.987f,  11.037f, 12.198f, 13.481f, 14.898f,  16.465f,  18.197f,
    20.111f,  22.226f, 24.563f, 27.147f, 30.002f, 33.157f, 36.644f, 40.498f,  44.757f,  49.464f,
    54.666f,  60.416f, 66.77f,  73.792f, 81.553f, 90.13f,  99.609f, 110.085f, 121.662f, 134.458f};

namespace {

// Marks a value the message did not carry. It is assigned and compared exactly, never computed
// with, and lies outside the -180 to 180 degrees that SightInRange admits for a direction.
const float ABSENT = -500.0f;

// A blank or a letter does not start a number, which is how the 't' of a tackle mark ends a run of
// numbers.
bool is_number_start(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The character k places after p, or NUL when the text ends before it.
char peek(const char* p, int k) {
  // Looks at the characters one after the other, so that a name cut short near the end of the text
  // is never read beyond its NUL.
  for (int i = 0; i < k; ++i) {
    if (p[i] == '\0') return '\0';
  }
  return p[k];
}

}  // namespace

// ---------------------------------------------------------------------------------------
// VisualUnkPlayer
// ---------------------------------------------------------------------------------------

void VisualUnkPlayer::update() {
  // The seen direction is relative to the head, so the head facing is added to get a pitch
  // direction. Both the facing and the position are those of the sighting's own cycle, not the
  // present one; they must be settled before this runs.
  const float head = wm::Self.Headfacing(time);
  gpos = wm::Self.Pos(time) + Polar2Vector(dist, dir + head);
}

// ---------------------------------------------------------------------------------------
// VisualInfoProcess
// ---------------------------------------------------------------------------------------

VisualInfoProcess::VisualInfoProcess() {
  // The readers bound their index by the count of the cycle, so these fills only give the rows a
  // defined content before the first sight.
  for (auto& row : MarkerList)
    for (auto& m : row) m = No_Marker;
  for (auto& row : LineList)
    for (auto& l : row) l = SL_None;
}

// A cycle that is no longer held, or never had a sight, reads as false.
bool VisualInfoProcess::HasSight(int T) const { return SightFlags.ValueOr(T, false); }

int VisualInfoProcess::MarkerCountOf(int T) const { return MarkerCount.ValueOr(T, 0); }

// The count is the real limit: Parse_Sight resets it but leaves the row as it was, so entries at
// or beyond the count may belong to an earlier sight. An unknown cycle counts 0 and gives
// No_Marker for any index.
MarkerType VisualInfoProcess::MarkerOf(int T, int i) const {
  if (i < 0 || i >= MarkerCountOf(T)) return No_Marker;
  return MarkerList[slot8(T)][i];
}

int VisualInfoProcess::LineCountOf(int T) const { return LineCount.ValueOr(T, 0); }

SideLine VisualInfoProcess::LineOf(int T, int i) const {
  if (i < 0 || i >= LineCountOf(T)) return SL_None;
  return LineList[slot8(T)][i];
}

MarkerType VisualInfoProcess::ClosestMarkerOf(int T) const {
  return ClosestMarkerRing.ValueOr(T, No_Marker);
}

// Null when no list is held for T. The pointer leads into the ring itself, so it should not be
// kept across a later sight or a TimeShift.
const UnkPlayerSight* VisualInfoProcess::UnkMineOf(int T) const {
  return UnkMine.IsKnown(T) ? &UnkMine.At(T) : nullptr;
}
const UnkPlayerSight* VisualInfoProcess::UnkTheirsOf(int T) const {
  return UnkTheirs.IsKnown(T) ? &UnkTheirs.At(T) : nullptr;
}
const UnkPlayerSight* VisualInfoProcess::UnkTeamlessOf(int T) const {
  return UnkTeamless.IsKnown(T) ? &UnkTeamless.At(T) : nullptr;
}
// The writable forms serve AppendUnk, which fills the lists, and UpdateUnkPlayers, which places
// their players on the pitch.
UnkPlayerSight* VisualInfoProcess::UnkMineOf(int T) {
  return UnkMine.IsKnown(T) ? &UnkMine.At(T) : nullptr;
}
UnkPlayerSight* VisualInfoProcess::UnkTheirsOf(int T) {
  return UnkTheirs.IsKnown(T) ? &UnkTheirs.At(T) : nullptr;
}
UnkPlayerSight* VisualInfoProcess::UnkTeamlessOf(int T) {
  return UnkTeamless.IsKnown(T) ? &UnkTeamless.At(T) : nullptr;
}

// Width is applied before quality, and the halving is integer division. With a send_step of 150,
// narrow and low give 75 and then 37, while wide and high give 300.
int VisualInfoProcess::SightInterval(int width, int quality) const {
  int interval = ServerParam::send_step;
  if (width == VW_Narrow) interval /= 2;
  else if (width == VW_Wide) interval *= 2;
  if (quality == VQ_Low) interval /= 2;
  return interval;
}

int VisualInfoProcess::MySightInterval() const { return SightInterval(ViewWidth, ViewQuality); }

// Gives a name to a flag sent as a bare 'F'. The candidate is the closest landmark of the previous
// sight, accepted only if the agent's current position estimate is less than 1 from it; otherwise
// the flag stays unnamed and OBJisMarker drops it quietly.
MarkerType VisualInfoProcess::ClosestFlag() const {
  if (PrevClosestMarker < 0 || PrevClosestMarker >= No_Marker) return No_Marker;
  const TVector<float> d = wm::Self.pos - wm::PitchInfo.Markers[PrevClosestMarker].pos;
  return d.mod() < 1.0f ? PrevClosestMarker : No_Marker;
}

// Names a bare 'G' by the half the agent stands in. The own goal lies at negative x whichever side
// the team plays; x of exactly 0 counts as the other half.
MarkerType VisualInfoProcess::ClosestGoal() const {
  return wm::Self.pos.x < 0.0f ? MyGoal : TheirGoal;
}

// A false mark clears only the player's own flag; our_goalie keeps its last number until another
// player is seen as goalkeeper. Numbers outside 1 to 11 are ignored because n - 1 indexes the
// team.
void VisualInfoProcess::IdentifyMyGoalie(int n, bool is_goalie) {
  if (n < 1 || n > 11) return;
  wm::MyTeam[n - 1].is_goalie = is_goalie;
  if (is_goalie) wm::FieldInfo.our_goalie = n;
}

void VisualInfoProcess::IdentifyTheirGoalie(int n, bool is_goalie) {
  if (n < 1 || n > 11) return;
  wm::TheirTeam[n - 1].is_goalie = is_goalie;
  if (is_goalie) wm::FieldInfo.their_goalie = n;
}

// The See methods take the distance first, while set_polar takes the angle first. Both are floats,
// so a swapped pair would compile without complaint.
void VisualInfoProcess::SeeMarker(MarkerType m, float d, float a, int T) {
  if (m < 0 || m >= No_Marker) return;
  wm::PitchInfo.Markers[m].set_polar(a, d, T);
}

// For a line seen with its direction only; the overload below also has the distance.
void VisualInfoProcess::SeeLine(SideLine l, float a, int T) {
  if (l < 0 || l >= SL_None) return;
  wm::PitchInfo.Lines[l].set_polar(a, T);
}

void VisualInfoProcess::SeeLine(SideLine l, float d, float a, int T) {
  if (l < 0 || l >= SL_None) return;
  wm::PitchInfo.Lines[l].set_polar(a, d, T);
}

void VisualInfoProcess::SeeBall(float a, int T) { wm::ball.set_polar(a, T); }

void VisualInfoProcess::SeeBall(float d, float a, int T) { wm::ball.set_polar(a, d, T); }

// The position is stored as well as the changes, so a caller needs only this one call for a ball
// seen in full.
void VisualInfoProcess::SeeBall(float d, float a, float dchg, float achg, int T) {
  wm::ball.set_polar(a, d, T);
  wm::ball.set_chinfo(dchg, achg, T);
}

// Used when only the direction was sent. The pointing direction may be ABSENT here and is passed
// on as it is.
void VisualInfoProcess::SeePlayer(Player& p, float a, float pointdir, bool tackle, int T) {
  p.set_polar(a, T);
  p.set_arm_tackle(pointdir, tackle, T);
}

void VisualInfoProcess::SeePlayer(Player& p, float d, float a, float pointdir, bool tackle, int T) {
  p.set_polar(a, d, T);
  p.set_arm_tackle(pointdir, tackle, T);
}

void VisualInfoProcess::SeePlayer(Player& p, float d, float a, float dchg, float achg,
                                  float bodyfacing, float headfacing, float pointdir, bool tackle,
                                  int T) {
  p.set_polar(a, d, T);
  p.set_chinfo(dchg, achg, T);
  // The facings are stored only as a pair; a player sent with changes but without facings keeps
  // whatever facing the world model had.
  if (bodyfacing != ABSENT && headfacing != ABSENT) p.set_fcinfo(bodyfacing, headfacing, T);
  p.set_arm_tackle(pointdir, tackle, T);
}

// Fills in the pitch positions that AppendUnk leaves open. A list can be missing although T has a
// sight, since a fullstate marks the cycle as seen without creating these lists.
void VisualInfoProcess::UpdateUnkPlayers(int T) {
  if (!HasSight(T)) return;
  UnkPlayerSight* lists[3] = {UnkMineOf(T), UnkTheirsOf(T), UnkTeamlessOf(T)};
  for (UnkPlayerSight* list : lists) {
    if (!list) continue;
    for (int i = list->count - 1; i >= 0; --i) list->players[i].update();
  }
}

namespace {

// One player group of a fullstate, as read.
struct FullstatePlayer {
  // The letter directly behind the group's opening parenthesis; it is checked to be 'l' or 'r'
  // only when the group is stored.
  char side = 0;
  int number = 0;
  float x = 0, y = 0, vx = 0, vy = 0, body = 0, neck = 0;
  int ivalue = 0;
  float f1 = 0, f2 = 0;
};

// Checks the ball and the whole set of groups before anything is stored, so a fullstate is taken
// or refused as a unit. The isfinite test comes first in each comparison and turns away NaN and
// infinities.
bool FullstateNumbersInRange(const float* ball, const std::vector<FullstatePlayer>& players) {
  auto within = [](float x, float limit) { return std::isfinite(x) && std::fabs(x) <= limit; };
  // Positions on the pitch with its margins and room to spare, speeds far above any
  // object's, facings in degrees.
  const float kPos = 200.0f, kVel = 50.0f, kAngle = 360.0f, kValue = 1.0e6f;
  if (!within(ball[0], kPos) || !within(ball[1], kPos) || !within(ball[2], kVel) || !within(ball[3], kVel))
    return false;
  for (const FullstatePlayer& p : players) {
    if (!within(p.x, kPos) || !within(p.y, kPos) || !within(p.vx, kVel) || !within(p.vy, kVel)) return false;
    if (!within(p.body, kAngle) || !within(p.neck, kAngle)) return false;
    if (!within(static_cast<float>(p.ivalue), kValue) || !within(p.f1, kValue) || !within(p.f2, kValue))
      return false;
  }
  return true;
}

}  // namespace

// Works in three steps: read everything into locals, check the ranges, then store. A refused
// message therefore leaves both the world model and the cycle's sight flag untouched.
void VisualInfoProcess::Parse_Fullstate(int T, const char* text) {
  const char* p = std::strstr(text, "(ball ");
  if (!p) {
    // Without a ball group nothing is read, but the cycle still counts as one with a sight.
    SightFlags.Store(T, true);
    return;
  }
  // Six is the length of "(ball ", which puts the cursor on the first number.
  p += 6;
  float ball[4];
  for (float& v : ball) v = get_float(p);
  advance_to(')', p);
  if (*p) ++p;
  // One group per player; the loop ends at the end of the text or at a ')', and every
  // step moves the cursor forward, so a malformed message cannot make it loop.
  std::vector<FullstatePlayer> players;
  // The limit keeps a long message from growing the vector without end; groups past the 64th are
  // not read.
  while (*p && players.size() < 64) {
    advance_past_space(p);
    if (*p != '(') break;
    ++p;
    FullstatePlayer g;
    g.side = *p;
    if (!g.side) break;
    ++p;
    g.number = get_int(p);
    g.x = get_float(p), g.y = get_float(p), g.vx = get_float(p), g.vy = get_float(p);
    g.body = get_float(p), g.neck = get_float(p);
    g.ivalue = get_int(p);
    g.f1 = get_float(p), g.f2 = get_float(p);
    advance_to(')', p);
    if (*p) ++p;
    players.push_back(g);
  }
  if (!FullstateNumbersInRange(ball, players)) {
    my_error("fullstate with a number out of range, skipped");
    return;
  }
  SightFlags.Store(T, true);
  // The world model has the own team attacking towards positive x. For a team on the right the
  // pitch is turned by half a circle, which negates both coordinates of positions and velocities.
  const bool reverse = wm::situation.MySide == 'r';
  const float sign = reverse ? -1.0f : 1.0f;
  wm::ball.SetFullState(T, TVector<float>(sign * ball[0], sign * ball[1]),
                        TVector<float>(sign * ball[2], sign * ball[3]));
  for (FullstatePlayer& g : players) {
    // Only a real uniform number names a player: anything else would land on the null
    // player or on a slot of the unknown-player lists.
    if (g.number < 1 || g.number > 11 || (g.side != 'l' && g.side != 'r')) {
      my_error("fullstate: bad player %c %d", g.side, g.number);
      continue;
    }
    Player& pl = wm::GetPlayer(g.side, g.number);
    // A facing turns with the pitch: body 90 becomes 270 and is brought back to -90, while a
    // position (30, -10) becomes (-30, 10). The neck value is passed on unturned.
    if (reverse) g.body = NormalizeAngle(g.body + 180.0f, -180.0f);
    pl.SetFullState(T, TVector<float>(sign * g.x, sign * g.y), TVector<float>(sign * g.vx, sign * g.vy),
                    g.body, g.neck, static_cast<float>(g.ivalue), g.f1, g.f2);
  }
}

// Renumbers the history by one cycle, so that what was stored under T is found under T - 1. The
// rings, the two list arrays and the remembered sight times must move together, or a count would
// be paired with another cycle's row.
void VisualInfoProcess::TimeShift() {
  ClosestMarkerRing.TimeShift();
  UnkMine.TimeShift();
  UnkTheirs.TimeShift();
  UnkTeamless.TimeShift();
  SightFlags.TimeShift();
  // The per-sight lists live beside their count rings in the same slots: move them the
  // same way (slot k takes slot k + 1, the last takes slot 0).
  MarkerType first_markers[MAX_MARKERS_PER_SIGHT];
  // Row 0 is saved first because the loop overwrites it; it ends up in the last row.
  std::memcpy(first_markers, MarkerList[0], sizeof first_markers);
  for (int k = 0; k + 1 < 8; ++k) std::memcpy(MarkerList[k], MarkerList[k + 1], sizeof first_markers);
  std::memcpy(MarkerList[7], first_markers, sizeof first_markers);
  SideLine first_lines[MAX_LINES_PER_SIGHT];
  std::memcpy(first_lines, LineList[0], sizeof first_lines);
  for (int k = 0; k + 1 < 8; ++k) std::memcpy(LineList[k], LineList[k + 1], sizeof first_lines);
  std::memcpy(LineList[7], first_lines, sizeof first_lines);
  MarkerCount.TimeShift();
  LineCount.TimeShift();
  // These hold cycle numbers rather than slots, so they are lowered instead of moved.
  for (int i = 0; i < 3; ++i) ProcessedSights[i] -= 1;
  LastProcessedSight -= 1;
}

// ---------------------------------------------------------------------------------------
// Range check of a whole see
// ---------------------------------------------------------------------------------------

namespace {

// Whether the numbers of one object, in the order the object data parser assigns them,
// lie within what the server sends: a distance (up to the pitch's diagonal with room to
// spare), directions in degrees, the two change values, facings relative to the head.
bool ObjectNumbersInRange(const float* v, int n) {
  // NaN and infinities fail here, whatever the limits.
  auto within = [](float x, float lo, float hi) { return std::isfinite(x) && x >= lo && x <= hi; };
  auto angle = [&](float x) { return within(x, -180.0f, 180.0f); };
  // The amount of numbers decides their meaning: 1 is a direction; 2 a distance and a direction; 3
  // adds a pointing direction; 4 has the two changes instead; 5 is those four and a pointing
  // direction; 6 has the facings after the changes; 7 ends with a pointing direction.
  // ParseVisualV8::ParseData sorts them the same way, so the two must agree.
  if (n == 1) return angle(v[0]);
  if (!within(v[0], 0.0f, 500.0f) || !angle(v[1])) return false;
  if (n == 3) return angle(v[2]);
  if (n >= 4 && (!within(v[2], -1000.0f, 1000.0f) || !within(v[3], -1.0e5f, 1.0e5f))) return false;
  if (n == 5) return angle(v[4]);
  if (n >= 6 && (!within(v[4], -360.0f, 360.0f) || !within(v[5], -360.0f, 360.0f))) return false;
  if (n >= 7 && !angle(v[6])) return false;
  return true;
}

}  // namespace

// Parse_Sight stores objects as it meets them and cannot take them back, so a see can be refused
// as a whole only in a separate pass like this. For "((b) 10 -20)" it steps past the name and
// checks 10 as distance and -20 as direction. Text that ends early is accepted, since the parser
// deals with a cut message itself.
bool SightInRange(const char* text) {
  const int kRead = 8;
  const char* p = text;
  for (;;) {
    advance_to('(', p);
    if (!*p) return true;
    ++p;
    if (*p != '(') continue;  // not an object: the parser reports it
    advance_to(')', p);       // past the object's name
    if (!*p) return true;
    ++p;
    float v[kRead];
    int n = 0;
    // Characters that start no number, such as blanks and the tackle mark, are stepped over, so
    // the mark does not disturb the count.
    while (*p && *p != ')' && *p != '(') {
      if (!is_number_start(*p)) {
        ++p;
        continue;
      }
      const float x = get_float(p);
      if (!std::isfinite(x)) n = kRead + 1;  // no finite number stands here
      // Numbers beyond the buffer are counted but not kept, and the count alone then causes the
      // refusal.
      if (n < kRead) v[n] = x;
      ++n;
    }
    // An object without numbers passes here; ParseData reports it and nothing is stored for it.
    if (n > 0 && (n > kRead || !ObjectNumbersInRange(v, n))) {
      my_error("see with a number out of range, skipped");
      return false;
    }
  }
}

// ---------------------------------------------------------------------------------------
// ParseVisualV7: the see grammar
// ---------------------------------------------------------------------------------------

bool ParseVisualV7::ObjectEnds() const { return *cursor == ')' || *cursor == '\0'; }

// Needs the cursor on the blank before the 't', so it has to be asked before ReadNumber, which
// consumes blanks.
bool ParseVisualV7::AtTackleMark() const { return cursor[0] == ' ' && peek(cursor, 1) == 't'; }

// On failure the value is left alone, which is why callers set ABSENT themselves, but the blanks
// before the cursor's new place are already consumed.
bool ParseVisualV7::ReadNumber(float& value) {
  advance_past_space(cursor);
  if (!is_number_start(*cursor)) return false;
  value = get_float(cursor);
  return true;
}

// Clears the record of cycle T, then reads object after object. A second see for the same cycle
// starts these lists afresh.
void ParseVisualV7::Parse_Sight(int T, const char* text) {
  cursor = text;
  sighttime = T;
  SightFlags.Store(T, true);
  marker = No_Marker;
  line = SL_None;
  closestmarker = No_Marker;
  closestdist = 0.0f;
  MarkerCount.Store(T, 0);
  LineCount.Store(T, 0);
  const int prev = Perceptron::sensory.PrevSightTime;
  // Has to be read before the next line stores No_Marker for T, which could replace the very entry
  // wanted here. ClosestFlag relies on it throughout the sight.
  PrevClosestMarker = ClosestMarkerRing.ValueOr(prev, No_Marker);
  ClosestMarkerRing.Store(T, No_Marker);
  // Storing makes the list known for T even if no such player is seen; a zero count hides the
  // entries left from earlier use of the slot.
  UnkMine.StoreRef(T).count = 0;
  UnkTheirs.StoreRef(T).count = 0;
  UnkTeamless.StoreRef(T).count = 0;

  // The loop ends at the message's closing parenthesis, at the end of the text, or after
  // an object whose text was cut short.
  while (*cursor && *cursor != ')') {
    // Optional values must not carry over from the previous object, or a ball sent without changes
    // would take on those of the object before it.
    dirchg = distchg = ABSENT;
    bodyfacing = headfacing = ABSENT;
    dist = dir = ABSENT;
    side = 0;
    unum = 0;
    goalie = false;
    marker = No_Marker;
    line = SL_None;
    objbroken = false;
    ParseName();
    if (objbroken) break;
    const bool data_ok = [&] {
      const char* before = cursor;
      ParseData();
      return cursor != before && dir != ABSENT;
    }();
    // An object is used only if its numbers were reached and a direction was among them. Otherwise
    // it is skipped, with the cursor already past it, and the next one is read normally.
    if (data_ok) {
      switch (objkind) {
        case SO_Line: OBJisLine(); break;
        case SO_Ball: OBJisBall(); break;
        case SO_Player: OBJisPlayer(); break;
        default: OBJisMarker(); break;
      }
    }
    // Asked after the dispatch, so an object whose direction was read is still recorded when its
    // closing parenthesis is missing; reading then stops.
    if (objbroken) break;
  }
}

// Leaves the cursor just behind the name's closing parenthesis in normal cases, also for names it
// does not know, so that ParseData always starts on the numbers. If the text ends first, objbroken
// stops the sight.
void ParseVisualV7::ParseName() {
  get_word(cursor);
  const char c = *cursor;
  if (!c) {
    objbroken = true;
    return;
  }
  switch (c) {
    case 'B':
    case 'b':
      objkind = SO_Ball;
      break;
    case 'F':
      // A capital stands for an object too close or too far to the side to be named. The separate
      // kind tells OBJisMarker that a missing marker is no error.
      objkind = SO_UnnamedMarker;
      marker = ClosestFlag();
      break;
    case 'G':
      objkind = SO_UnnamedMarker;
      marker = ClosestGoal();
      break;
    case 'P':
    case 'p':
      objkind = SO_Player;
      ParsePlayerName();
      break;
    case 'f':
      objkind = SO_Marker;
      ParseFlagName();
      break;
    case 'g':
      objkind = SO_Marker;
      // The side letter stands two places after the 'g', as in "g l".
      switch (peek(cursor, 2)) {
        case 'l': marker = Goal_L; break;
        case 'r': marker = Goal_R; break;
        default: my_error("goal ?"); break;
      }
      break;
    case 'l':
      objkind = SO_Line;
      switch (peek(cursor, 2)) {
        case 'l': line = SL_Left; break;
        case 'r': line = SL_Right; break;
        case 't': line = SL_Top; break;
        case 'b': line = SL_Bottom; break;
        // The line stays SL_None; its numbers are still read, and OBJisLine then drops it.
        default: my_error("line ?"); break;
      }
      break;
    default:
      // Treated as a marker without identity, so its numbers are consumed and OBJisMarker discards
      // it.
      objkind = SO_Marker;
      my_error("unknown object");
      break;
  }
  advance_to(')', cursor);
  if (!*cursor) {
    objbroken = true;
    return;
  }
  ++cursor;  // past the name's closing parenthesis, onto the numbers
}

void ParseVisualV7::ParseFlagName() {
  // cursor is on the 'f'; the letters stand 2, 4 and 5 or 6 places after it.
  const char c2 = peek(cursor, 2);
  const char c4 = peek(cursor, 4);
  const char c5 = peek(cursor, 5);
  const char c6 = peek(cursor, 6);
  // Only the tens digit is looked at. For "f t l 30" the '3' stands six places after the 'f' and
  // gives 3. A character that is no digit falls outside 1 to max_digit and is reported.
  const int digit = c6 - '0';
  // Flags of a numbered row: the row's 10 m flag and the step to the next one.
  auto numbered = [&](MarkerType ten, int step, int max_digit, const char* path) {
    // In the enumeration some rows run towards the 10 m flag and others away from it, hence the
    // sign of step. "f t l 30" gives Flag_TL10 - 2, which is Flag_TL30; "f r b 20" gives Flag_RB10
    // + 1, which is Flag_RB20.
    if (digit >= 1 && digit <= max_digit) {
      marker = static_cast<MarkerType>(ten + step * (digit - 1));
    } else {
      my_error("%s", path);
    }
  };
  switch (c2) {
    case 'c':
      // "f c" alone ends right after the letter; the flags above and below it have a further
      // letter.
      if (peek(cursor, 3) == ')') marker = Flag_C;
      else if (c4 == 't') marker = Flag_CT;
      else if (c4 == 'b') marker = Flag_CB;
      else my_error("flag c ?");
      break;
    case 'l':
      if (c4 == '0') marker = Flag_L0;
      else if (c4 == 't') {
        // A parenthesis here means the corner flag "f l t"; a blank means a distance follows, as
        // in "f l t 20".
        if (c5 == ')') marker = Flag_LT;
        else numbered(Flag_LT10, -1, 3, "flag l t ?");
      } else if (c4 == 'b') {
        if (c5 == ')') marker = Flag_LB;
        else numbered(Flag_LB10, 1, 3, "flag l b ?");
      } else my_error("flag l ?");
      break;
    case 'r':
      if (c4 == '0') marker = Flag_R0;
      else if (c4 == 't') {
        if (c5 == ')') marker = Flag_RT;
        else numbered(Flag_RT10, -1, 3, "flag r t ?");
      } else if (c4 == 'b') {
        if (c5 == ')') marker = Flag_RB;
        else numbered(Flag_RB10, 1, 3, "flag r b ?");
      } else my_error("flag r ?");
      break;
    case 't':
      if (c4 == '0') marker = Flag_T0;
      else if (c4 == 'l') numbered(Flag_TL10, -1, 5, "flag t l ?");
      else if (c4 == 'r') numbered(Flag_TR10, 1, 5, "flag t r ?");
      else my_error("flag t ?");
      break;
    case 'b':
      if (c4 == '0') marker = Flag_B0;
      else if (c4 == 'l') numbered(Flag_BL10, -1, 5, "flag b l ?");
      else if (c4 == 'r') numbered(Flag_BR10, 1, 5, "flag b r ?");
      else my_error("flag b ?");
      break;
    case 'p':
      // Penalty area flags have letters at places 4 and 6, as in "f p l c"; the goal post flags
      // below follow the same layout without a centre.
      if (c4 == 'l') {
        if (c6 == 't') marker = Flag_PLT;
        else if (c6 == 'c') marker = Flag_PLC;
        else if (c6 == 'b') marker = Flag_PLB;
        else my_error("flag p l ?");
      } else if (c4 == 'r') {
        if (c6 == 't') marker = Flag_PRT;
        else if (c6 == 'c') marker = Flag_PRC;
        else if (c6 == 'b') marker = Flag_PRB;
        else my_error("flag p r ?");
      } else my_error("flag p ?");
      break;
    case 'g':
      if (c4 == 'l') {
        if (c6 == 't') marker = Flag_GLT;
        else if (c6 == 'b') marker = Flag_GLB;
        else my_error("flag g l ?");
      } else if (c4 == 'r') {
        if (c6 == 't') marker = Flag_GRT;
        else if (c6 == 'b') marker = Flag_GRB;
        else my_error("flag g r ?");
      } else my_error("flag g ?");
      break;
    default:
      my_error("flag ?");
      break;
  }
}

void ParseVisualV7::ParsePlayerName() {
  // cursor is on the 'p' or 'P'.
  if (peek(cursor, 1) != ' ') return;  // neither team nor number
  // An anonymous "(p)" returns with side and unum 0, which later puts the player in the teamless
  // list.
  if (peek(cursor, 2) != '"') return;
  cursor += 3;  // past the blank and the quote, onto the name
  const int mylen = Perceptron::MyTeamNameLen;
  // The closing quote must follow directly, so a longer name that merely begins with the own
  // team's is not taken for it.
  if (mylen > 0 && std::strncmp(cursor, Perceptron::MyTeamName, mylen) == 0 && cursor[mylen] == '"') {
    side = OwnSide();
  } else {
    side = OppSide();
    // The opponents' name is learned once, from the first foreign name met, and not compared
    // afterwards. The copy leaves room for the final NUL and does not move the cursor.
    if (Perceptron::TheirTeamNameLen == 0) {
      // Keep at most the name's capacity; a longer foreign name is cut there.
      int n = 0;
      while (cursor[n] && cursor[n] != '"' && n < Perceptron::TEAM_NAME_CAPACITY - 1) {
        Perceptron::TheirTeamName[n] = cursor[n];
        ++n;
      }
      Perceptron::TheirTeamName[n] = '\0';
      Perceptron::TheirTeamNameLen = n;
    }
  }
  advance_to('"', cursor);  // the closing quote
  while (*cursor && *cursor != ' ' && *cursor != ')') ++cursor;
  // No blank after the team name means that the number was not sent; side is set and unum stays 0.
  if (*cursor != ' ') return;
  ++cursor;
  if (*cursor < '0' || *cursor > '9') return;
  const int n = get_int(cursor);
  // The team is kept although the number is refused, so the player is handled like one whose
  // number was not seen.
  if (n < 1 || n > 11) {
    my_error("player number %d ?", n);
    return;
  }
  unum = n;
  // Only the goalkeeper's name goes on after the number, so a blank there is enough and the word
  // itself is not read.
  if (*cursor == ' ') goalie = true;
}

char ParseVisualV7::OwnSide() const { return wm::situation.MySide; }
char ParseVisualV7::OppSide() const { return wm::situation.TheirSide; }

void ParseVisualV7::ParseData() {
  // The protocol-7 form: every printed distance stands for an interval of the
  // quantisation table and is replaced by its representative distance.
  float n1 = 0.0f;
  // These two are not part of protocol 7, but are set so that the shared code finds defined
  // values.
  tackle = false;
  pointdir = ABSENT;
  if (!ReadNumber(n1)) {
    my_error("object without data");
  } else if (ObjectEnds()) {
    // A lone number is a direction. Quality 1 means that no distance is known, and the OBJis
    // methods test it before they touch dist.
    dir = n1;
    quality = 1;
  } else {
    int i = 0;
    while (i + 1 < SBP_DIST_COUNT && SBP_DistX[i + 1] <= n1 + 0.001f) ++i;
    // The scan has stopped at the last entry not above the printed distance; the 0.001 allows for
    // rounding when the number was read. A printed 10.0 ends at entry 33 and gives 9.987.
    dist = SBP_DistY[i];
    quality = 0;
    if (!ReadNumber(dir)) dir = ABSENT;
    // Changes come in pairs, and the facings can only follow them. The later code tests dirchg to
    // learn whether the changes are there.
    if (!ObjectEnds() && ReadNumber(distchg)) {
      if (!ReadNumber(dirchg)) dirchg = ABSENT;
      if (!ObjectEnds() && ReadNumber(bodyfacing)) {
        if (!ReadNumber(headfacing)) headfacing = ABSENT;
      }
    }
  }
  // Skipping to the parenthesis keeps one odd object from shifting the reading of those after it.
  if (*cursor != ')') {
    if (*cursor) my_error("Should be done with object info here");
    advance_to(')', cursor);
  }
  if (*cursor) ++cursor;
  else objbroken = true;
}

// ParseData has left the cursor behind the object's own parenthesis, so a ')' seen here is the one
// that closes the message.
void ParseVisualV7::OBJisLine() {
  if (*cursor != ')') return;  // only a line that closes the message counts
  if (line == SL_None) return;
  if (quality == 1) SeeLine(line, dir, sighttime);
  else SeeLine(line, dist, dir, sighttime);
  int& count = LineCount.StoreRef(sighttime);
  if (count < 0) count = 0;
  // A full list stops only this record; the world model has been updated above in any case.
  if (count < MAX_LINES_PER_SIGHT) LineList[slot8(sighttime)][count++] = line;
}

void ParseVisualV7::OBJisBall() {
  // Quality is tested first because dist is still ABSENT for a ball seen by direction only.
  if (quality == 1) SeeBall(dir, sighttime);
  else if (dirchg != ABSENT) SeeBall(dist, dir, distchg, dirchg, sighttime);
  else SeeBall(dist, dir, sighttime);
}

void ParseVisualV7::OBJisMarker() {
  if (marker == No_Marker) {
    if (objkind != SO_UnnamedMarker) my_error("Should know the marker");
    return;
  }
  // Set even for a landmark seen by direction only, which otherwise leaves no trace.
  markerseen = true;
  if (quality == 1) return;
  // The ring is rewritten whenever a nearer landmark turns up, so after the last object it holds
  // the closest. On equal distances the earlier one stays.
  if (closestmarker == No_Marker || dist < closestdist) {
    closestmarker = marker;
    closestdist = dist;
    ClosestMarkerRing.Store(sighttime, marker);
  }
  SeeMarker(marker, dist, dir, sighttime);
  int& count = MarkerCount.StoreRef(sighttime);
  if (count < 0) count = 0;
  // A slot holds at most one entry per landmark's worth of room; a message repeating
  // landmarks beyond that is not recorded further.
  if (count < MAX_MARKERS_PER_SIGHT) MarkerList[slot8(sighttime)][count++] = marker;
}

// Takes the current object's values from the parser's fields. The pitch position is left for
// UpdateUnkPlayers. Players beyond the list's room are dropped.
void ParseVisualV7::AppendUnk(UnkPlayerSight* list, bool hasarm) {
  if (!list || list->count >= MAX_UNK_PER_SIGHT) return;
  VisualUnkPlayer& u = list->players[list->count++];
  // The slot may hold a player of an earlier sight, so it is reset before its fields are filled.
  u = VisualUnkPlayer();
  u.dist = dist;
  u.dir = dir;
  u.time = sighttime;
  u.hasarm = hasarm;
  u.pointdir = hasarm ? pointdir : ABSENT;
  u.tackle = hasarm ? tackle : false;
  u.assigned = false;
}

void ParseVisualV7::OBJisPlayer() {
  // The protocol-7 form, without pointing direction and tackle mark.
  if (side && unum) {
    // ParsePlayerName lets only 1 to 11 into unum, which keeps the index within the team.
    Player& p = side == OwnSide() ? wm::MyTeam[unum - 1] : wm::TheirTeam[unum - 1];
    if (side == OwnSide()) IdentifyMyGoalie(unum, goalie);
    else IdentifyTheirGoalie(unum, goalie);
    if (quality == 1) {
      p.set_polar(dir, sighttime);
    } else {
      p.set_polar(dir, dist, sighttime);
      if (dirchg != ABSENT) {
        p.set_chinfo(distchg, dirchg, sighttime);
        if (bodyfacing != ABSENT) p.set_fcinfo(bodyfacing, headfacing, sighttime);
      } else {
        my_error("Should know dirChng when know number");
      }
    }
    return;
  }
  // Without a number and a distance there is no place to match the player by, so nothing is
  // recorded.
  if (quality == 1) return;
  if (dirchg != ABSENT) {
    my_error(side ? "Shouldn't know dirChng when the team member's far"
                  : "Shouldn't know dirChng when the player's far");
    return;
  }
  // The team, if known, picks the list; a player without a team goes to the teamless one.
  if (side) AppendUnk(side == OwnSide() ? UnkMineOf(sighttime) : UnkTheirsOf(sighttime), false);
  else AppendUnk(UnkTeamlessOf(sighttime), false);
}

// ---------------------------------------------------------------------------------------
// ParseVisualV8: pointing direction and tackle mark
// ---------------------------------------------------------------------------------------

void ParseVisualV8::ParseData() {
  // Reads one number at a time and decides its meaning by what follows. For "20 5 30 t" the 30 is
  // a pointing direction, because the mark comes next; for "20 5 0.1 -2" the 0.1 is first held as
  // one, then becomes the distance change when -2 follows.
  pointdir = ABSENT;
  tackle = false;
  bool tackle_mark = false;
  float n1 = 0.0f;
  if (!ReadNumber(n1)) {
    my_error("object without data");
    advance_to(')', cursor);
    if (*cursor) ++cursor;
    else objbroken = true;
    return;
  }
  if (ObjectEnds()) {
    dir = n1;
    quality = 1;
  } else {
    // This form keeps the printed distance, apart from the very smallest: a printed 0.0 becomes
    // 0.02617, so the object never lies exactly on the agent.
    dist = n1 <= 0.1f ? SBP_DistY[0] : n1;
    quality = 0;
    if (!ReadNumber(dir)) dir = ABSENT;
  }
  // Every object tells the quality it was sent in; a quality just requested may arrive
  // before the server's reply to the request.
  const bool requested = ViewChangePending && quality == RequestedQuality;
  // A mismatch is only reported; the object is still read and used by its own quality.
  if (quality != ViewQuality && !requested) my_error("View quality %d correct?", quality);

  // Before each optional number: the end of the object or a tackle mark stops.
  auto stops = [&]() {
    // Has a side effect: it steps over a tackle mark it finds. It must be asked before each
    // ReadNumber, which would eat the blank the mark is recognised by.
    if (ObjectEnds()) return true;
    if (AtTackleMark()) {
      tackle_mark = true;
      cursor += 2;
      return true;
    }
    return false;
  };
  bool complete = false;  // all seven numbers were read
  float p = 0.0f;
  if (dir != ABSENT && !stops() && ReadNumber(p)) {
    pointdir = p;
    if (!stops()) {
      // Two numbers follow: they are the changes, not a pointing direction.
      pointdir = ABSENT;
      distchg = p;
      if (!ReadNumber(dirchg)) dirchg = ABSENT;
      if (!stops() && ReadNumber(p)) {
        pointdir = p;
        if (!stops()) {
          pointdir = ABSENT;
          // Only a report; the facings are read all the same to keep the cursor in step.
          if (objkind != SO_Player) my_error("Only players should have facedir");
          bodyfacing = p;
          if (!ReadNumber(headfacing)) headfacing = ABSENT;
          if (!stops()) {
            float q = 0.0f;
            if (ReadNumber(q)) pointdir = q;
            complete = true;
            // No further number is expected here, so the mark is tested directly instead of
            // through stops.
            if (AtTackleMark()) {
              tackle_mark = true;
              cursor += 2;
            }
          }
        }
      }
    }
  }
  tackle = tackle_mark;
  if (*cursor != ')') {
    // Past the pointing direction the object must end. Text that stopped the reading
    // before that is not an object's data at all.
    if (complete) my_error("Should be done with object info here");
    else if (*cursor) my_error("Unreadable object data skipped: '%.20s'", cursor);
    advance_to(')', cursor);
  }
  if (*cursor) ++cursor;
  else objbroken = true;
}

// Differs from the protocol-7 form in passing the arm and tackle values along, even for a player
// seen by direction only. A player of known number without changes is reported but still stored.
void ParseVisualV8::OBJisPlayer() {
  if (side && unum) {
    Player& p = side == OwnSide() ? wm::MyTeam[unum - 1] : wm::TheirTeam[unum - 1];
    if (side == OwnSide()) IdentifyMyGoalie(unum, goalie);
    else IdentifyTheirGoalie(unum, goalie);
    if (quality == 1) {
      SeePlayer(p, dir, pointdir, tackle, sighttime);
    } else if (dirchg != ABSENT) {
      SeePlayer(p, dist, dir, distchg, dirchg, bodyfacing, headfacing, pointdir, tackle, sighttime);
    } else {
      my_error("Should know dirChng when know number");
      SeePlayer(p, dist, dir, pointdir, tackle, sighttime);
    }
    return;
  }
  if (quality == 1) return;
  if (dirchg != ABSENT) {
    my_error(side ? "Shouldn't know dirChng when the team member's far"
                  : "Shouldn't know dirChng when the player's far");
    return;
  }
  // Arm and tackle are kept only for players whose team is known; for teamless ones AppendUnk
  // stores ABSENT and false.
  if (side) AppendUnk(side == OwnSide() ? UnkMineOf(sighttime) : UnkTheirsOf(sighttime), true);
  else AppendUnk(UnkTeamlessOf(sighttime), false);
}
