// The reader of the tactic file: unscrambling and the parsers of the tactic language.
//
// Every construct is parsed from a copy of its own parenthesised group. The file is
// outside input, so every copy is bounded: a group, point or name that does not fit its
// buffer, or a group or name that is not closed, is refused with a console line, and so
// is text beyond the file's limit. A refused construct fails like any other malformed
// construct of its kind; the tactics read before it are kept.
#include <cstring>

#include "runtime/clientparam.h"
#include "runtime/log.h"
#include "runtime/smp_func.h"
#include "tactic/tactic.h"

namespace {

constexpr std::size_t kGroupBuffer = kTacticGroupMax + 1;
constexpr std::size_t kPointBuffer = kTacticPointMax + 1;

enum GroupResult { GR_Ok, GR_None, GR_TooLong, GR_Unclosed };

// Copies the next group's content into out (capacity bytes with the NUL). The cursor
// moves past the group unless none follows. A refused group leaves out empty.
GroupResult CopyGroup(const char*& cursor, char* out, std::size_t capacity) {
  const char* open = cursor;
  advance_to('(', open);
  const int found = ReadStrBetweenBlanket(cursor, out, capacity);
  if (found == SCAN_NONE) return GR_None;
  if (found == SCAN_TRUNCATED) {
    out[0] = '\0';
    return GR_TooLong;
  }
  // A closed group has consumed its content and both parentheses.
  if (static_cast<std::size_t>(cursor - open) != std::strlen(out) + 2) {
    out[0] = '\0';
    return GR_Unclosed;
  }
  return GR_Ok;
}

void ReportRefusal(GroupResult result, const char* what, std::size_t capacity) {
  if (result == GR_TooLong) {
    my_error("Tactic file: %s longer than %zu characters refused", what, capacity - 1);
  } else if (result == GR_Unclosed) {
    my_error("Tactic file: %s without its closing parenthesis refused", what);
  }
}

// CopyGroup with a console line for a refused group; true when a whole group was copied.
bool ReadGroup(const char*& cursor, char* out, std::size_t capacity, const char* what) {
  const GroupResult result = CopyGroup(cursor, out, capacity);
  ReportRefusal(result, what, capacity);
  return result == GR_Ok;
}

// At the next word: does it begin with the first n characters of keyword? On a match
// the cursor moves past them when consume is set.
bool NextWordIs(const char*& cursor, const char* keyword, std::size_t n, bool consume = true) {
  get_word(cursor);
  if (std::strncmp(cursor, keyword, n) != 0) return false;
  if (consume) cursor += n;
  return true;
}

bool NextWordIs(const char*& cursor, const char* keyword) {
  return NextWordIs(cursor, keyword, std::strlen(keyword));
}

// At the next word "pvar 1" to "pvar 4": the role code 0-3 (cursor moved past it),
// else -1 (cursor on that word).
int NextRole(const char*& cursor) {
  get_word(cursor);
  if (std::strncmp(cursor, "pvar ", 5) != 0 || cursor[5] < '1' || cursor[5] > '4') return -1;
  const int code = cursor[5] - '1';
  cursor += 6;
  return code;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Scrambling: byte i of the file is byte i of the text xor this value. The value mixes
// the position's low bits with its higher ones so that the key repeats only every
// 2048 bytes.
unsigned char TacticScrambleKey(std::size_t position) {
  const unsigned p = static_cast<unsigned>(position & 0x7FF);
  const unsigned v = (p * 167u + 0x5Bu) ^ (p >> 4) ^ ((p >> 8) * 29u) ^ 0xC3u;
  return static_cast<unsigned char>(v & 0xFF);
}

void ScrambleTacticBytes(char* bytes, std::size_t len, std::size_t first_position) {
  for (std::size_t i = 0; i < len; ++i) {
    bytes[i] = static_cast<char>(static_cast<unsigned char>(bytes[i]) ^ TacticScrambleKey(first_position + i));
  }
}

int CountTacticGroups(const char* text) {
  int depth = 0, groups = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '(' && depth++ == 0) ++groups;
    if (*c == ')' && depth > 0) --depth;
  }
  return groups;
}

// ---------------------------------------------------------------------------------
TacticCoordKind TacticPoint::GetType(const char*& cursor) {
  const char* c = cursor;
  get_word(c);
  TacticCoordKind kind = TC_None;
  std::size_t length = 0;
  if (std::strncmp(c, "pt ball", 7) == 0) {
    kind = TC_PtBall;
    length = 7;
  } else if (std::strncmp(c, "pt pvar ", 8) == 0 && c[8] >= '1' && c[8] <= '4') {
    kind = static_cast<TacticCoordKind>(TC_Pvar1 + (c[8] - '1'));
    length = 9;
  } else if (std::strncmp(c, "pt", 2) == 0) {
    kind = TC_Pt;
    length = 2;
  } else if (std::strncmp(c, "pvar ", 5) == 0 && c[5] >= '1' && c[5] <= '4') {
    kind = static_cast<TacticCoordKind>(TC_Pvar1 + (c[5] - '1'));
    length = 6;
  } else if (std::strncmp(c, "ball x", 6) == 0) {
    kind = TC_BallX;
    length = 6;
  } else if (std::strncmp(c, "ball y", 6) == 0) {
    kind = TC_BallY;
    length = 6;
  } else if (std::strncmp(c, "ori", 3) == 0) {
    kind = TC_Ori;
    length = 3;
  } else {
    return TC_None;
  }
  cursor = c + length;
  return kind;
}

// Parses a point group's content.
static bool ParsePoint(TacticPoint& point, const char* text) {
  const char* c = text;
  TacticCoordKind& xkind = point.xkind;
  TacticCoordKind& ykind = point.ykind;
  float& xvalue = point.xvalue;
  float& yvalue = point.yvalue;
  xkind = TacticPoint::GetType(c);
  if (xkind != TC_PtBall) xvalue = get_float(c);
  if (*c == '\0') {
    ykind = xkind;
    yvalue = xvalue;
  } else if (xkind == TC_Pt) {
    ykind = TC_Pt;
    yvalue = get_float(c);
  } else {
    ykind = TacticPoint::GetType(c);
    if (ykind != TC_PtBall) yvalue = get_float(c);
  }
  return xkind != TC_None && ykind != TC_None;
}

bool TacticPoint::SetPoint(const char*& cursor) {
  char buffer[kPointBuffer];
  if (!ReadGroup(cursor, buffer, sizeof buffer, "a point")) return false;
  return ParsePoint(*this, buffer);
}

bool TacticGeometry::SetGeometry(const char*& cursor) {
  if (NextWordIs(cursor, "rec")) {
    kind = TG_Rect;
    return point[0].SetPoint(cursor) && point[1].SetPoint(cursor);
  }
  if (NextWordIs(cursor, "arc")) {
    kind = TG_Ringsector;
    if (!point[0].SetPoint(cursor)) return false;
    inner_radius = get_float(cursor);
    outer_radius = get_float(cursor);
    start_dir = get_float(cursor);
    width = get_float(cursor);
    return true;
  }
  if (NextWordIs(cursor, "tri")) {
    kind = TG_Triangle;
    return point[0].SetPoint(cursor) && point[1].SetPoint(cursor) && point[2].SetPoint(cursor);
  }
  return false;
}

// ---------------------------------------------------------------------------------
bool TacticCondition::SetCondition(const char*& cursor) {
  const char* c = cursor;
  get_word(c);
  if (*c != 'c') c = cursor;
  char buffer[kGroupBuffer];
  if (!ReadGroup(c, buffer, sizeof buffer, "a condition")) {
    cursor = c;
    return false;
  }
  cursor = c;
  SetMyList(buffer);
  return true;
}

bool TacticCondition::SetMyList(const char* text) {
  const char* c = text;
  const bool is_and = NextWordIs(c, "and");
  if (is_and || NextWordIs(c, "or")) {
    logic = is_and ? TL_And : TL_Or;
    char buffer[kGroupBuffer];
    for (;;) {
      const char* next = c;
      advance_to('(', next);
      if (*next == '\0') break;
      TacticCondition child;
      // A refused child group stays an unset child, which is never true.
      if (ReadGroup(c, buffer, sizeof buffer, "a condition list")) child.SetMyList(buffer);
      children.push_back(child);
    }
    return true;
  }
  logic = TL_Atom;
  if (NextWordIs(c, "bowner our")) {
    atom = TA_BownerOur;
    number = get_int(c);
  } else if (NextWordIs(c, "bpos")) {
    atom = TA_Bpos;
    region.SetGeometry(c);
  } else if (NextWordIs(c, "ppos our") || NextWordIs(c, "ppos opp")) {
    atom = std::strncmp(c - 3, "our", 3) == 0 ? TA_PposOur : TA_PposOpp;
    number = get_int(c);
    minimum = get_int(c);
    maximum = get_int(c);
    region.SetGeometry(c);
  } else if (NextWordIs(c, "not")) {
    if (!NextWordIs(c, "bowner")) return true;
    if (NextWordIs(c, "opp")) {
      atom = TA_NotBownerOpp;
      number = get_int(c);
    } else if (NextWordIs(c, "our")) {
      atom = TA_NotBownerOur;
      number = get_int(c);
    } else {
      const int role = NextRole(c);
      if (role < 0) return false;
      atom = static_cast<TacticAtomKind>(TA_NotBownerPvar1 + role);
    }
  } else if (NextWordIs(c, "bowner opp")) {
    atom = TA_BownerOpp;
    number = get_int(c);
  } else if (NextWordIs(c, "in")) {
    advance_to('(', c);
    const int role = NextRole(c);
    if (role < 0) return false;
    atom = static_cast<TacticAtomKind>(TA_InPvar1 + role);
    region.SetGeometry(c);
  } else if (NextWordIs(c, "bowner")) {
    advance_to('(', c);
    const int role = NextRole(c);
    if (role < 0) return false;
    atom = static_cast<TacticAtomKind>(TA_BownerPvar1 + role);
  } else if (NextWordIs(c, "false")) {
    atom = TA_False;
  }
  return true;
}

// ---------------------------------------------------------------------------------
bool BaseTacticAction::SetAction(const char*& cursor) {
  char buffer[kGroupBuffer];
  if (!ReadGroup(cursor, buffer, sizeof buffer, "an action")) return false;
  const char* c = buffer;
  if (NextWordIs(c, "dont")) {
    do_flag = false;
  } else if (NextWordIs(c, "do")) {
    do_flag = true;
  } else {
    return false;
  }
  actor = NextRole(c);
  if (actor < 0) {
    actor = 4;
    return false;
  }
  const bool pos = NextWordIs(c, "pos");
  if (pos || NextWordIs(c, "dribble")) {
    // A point in the next group is the target; otherwise a region must follow. A group
    // too long for a point may still be a region, so its refusal is reported only when
    // no region reads either.
    char point_text[kPointBuffer];
    const char* after_point = c;
    const GroupResult result = CopyGroup(after_point, point_text, sizeof point_text);
    if (result == GR_Ok && ParsePoint(target, point_text)) {
      kind = pos ? TAK_PosPoint : TAK_DribblePoint;
      return true;
    }
    target.ResetAll();
    if (region.SetGeometry(c)) {
      kind = pos ? TAK_PosRegion : TAK_DribbleRegion;
      return true;
    }
    ReportRefusal(result, "a point", sizeof point_text);
    return false;
  }
  if (NextWordIs(c, "pass")) {
    kind = TAK_Pass;
    const int role = NextRole(c);
    receiver = role < 0 ? 4 : role;
    return true;
  }
  if (NextWordIs(c, "hold")) {
    kind = TAK_Hold;
    return true;
  }
  if (NextWordIs(c, "mark")) {
    kind = TAK_Mark;
    mark_number = get_int(c);
    return true;
  }
  return false;
}

bool TotalAction::SetMyActionList(const char*& cursor) {
  for (;;) {
    BaseTacticAction action;
    if (!action.SetAction(cursor)) break;
    actions.push_back(action);
  }
  count = static_cast<int>(actions.size());
  return count > 0;
}

bool TacticStage::SetStage(const char*& cursor) {
  char buffer[kGroupBuffer];
  if (!ReadGroup(cursor, buffer, sizeof buffer, "a stage")) return false;
  const char* c = buffer;
  timeout = get_int(c);
  if (!condition.SetCondition(c)) return false;
  return actions.SetMyActionList(c);
}

// ---------------------------------------------------------------------------------
bool Tactic::SetTactic(const char*& cursor) {
  char buffer[kGroupBuffer];
  if (!ReadGroup(cursor, buffer, sizeof buffer, "a tactic")) return false;
  const char* c = buffer;
  if (!NextWordIs(c, "tactic")) return false;
  if (!NextWordIs(c, "name")) return false;
  get_word(c);
  const char* quote = std::strchr(c, '"');
  if (quote == nullptr) {
    my_error("Tactic file: a tactic name without its closing quote refused");
    return false;
  }
  const std::size_t length = static_cast<std::size_t>(quote - c);
  if (length > kTacticNameMax) {
    my_error("Tactic file: a tactic name longer than %zu characters refused", kTacticNameMax);
    return false;
  }
  std::memcpy(name, c, length);
  name[length] = '\0';
  c = quote;
  if (!NextWordIs(c, "pnum", 4, false)) return false;
  pnum = get_int(c);
  start.SetCondition(c);
  if (!NextWordIs(c, "stagenum ", 7, false)) return false;
  stage_count = get_int(c);
  if (!NextWordIs(c, "priority ", 8, false)) return false;
  priority = get_float(c);
  for (int i = 0; i < stage_count; ++i) {
    TacticStage stage;
    if (!stage.SetStage(c)) return false;
    stages.push_back(stage);
  }
  if (NextWordIs(c, "succ")) success.SetCondition(c);
  if (NextWordIs(c, "fail")) failure.SetCondition(c);
  if (NextWordIs(c, "else")) otherwise.SetCondition(c);
  return true;
}

// ---------------------------------------------------------------------------------
int tTacticManager::ReadTactics(const char* text) {
  const char* cursor = text;
  int read = 0;
  Tactic work;
  while (work.SetTactic(cursor)) {
    tactics.push_back(work);
    work.ResetAll();
    ++read;
  }
  running_tactic = -1;
  current_action_ = &none_action_;
  count = static_cast<int>(tactics.size());
  return read;
}

bool tTacticManager::Init() { return Init(ClientParam::crazy_file); }

bool tTacticManager::Init(const char* path) {
  // A file that cannot be read, an empty name among them, is reported and the match is
  // played without tactics. A null name never reaches fopen.
  std::FILE* file = FileNamed(path) ? std::fopen(path, "rb") : nullptr;
  if (file == nullptr) {
    my_error("Read Crazy File failed!!");
    return false;
  }
  static char text[kTacticTextMax + 1];
  std::size_t length = 0;
  bool too_long = false;
  int ch;
  while ((ch = std::fgetc(file)) != EOF) {
    if (length == kTacticTextMax) {
      too_long = true;
      break;
    }
    text[length] = static_cast<char>(ch);
    ++length;
  }
  std::fclose(file);
  ScrambleTacticBytes(text, length);
  text[length] = '\0';
  if (too_long) {
    my_error("Tactic file longer than %zu characters: the rest is ignored", kTacticTextMax);
  }
  ReadTactics(text);
  my_error("Tactics = %d", count);
  return true;
}
