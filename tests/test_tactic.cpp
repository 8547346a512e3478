// The tactic file: the reader of the tactic language, its limits, the scrambling, the
// dump writer, the team's own tactic file and the model's small computations.
#include "tactic/tactic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "decision/agent.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "worldmodel/worldmodel.h"

namespace {

// Runs a dump writer into a string.
template <class Writer>
std::string Dump(Writer writer, bool* ok) {
  // The writer prints to a FILE, so the text is caught in a memory stream rather than a temporary
  // file. Text and success flag come back separately, because a writer may already have printed
  // something before it fails.
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&buffer, &length);
  *ok = writer(out);
  // open_memstream brings buffer and length up to date only on a flush or close, so the close has
  // to come before the string is built.
  std::fclose(out);
  std::string text(buffer, length);
  // The stream's buffer comes from malloc and belongs to the caller once the stream is closed. The
  // string holds its own copy by now.
  std::free(buffer);
  return text;
}

// Reads in binary so that scrambled bytes arrive unchanged. A file that cannot be opened gives an
// empty string and no error, so a caller that compares two files must check for emptiness itself.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text is taken by value because the scrambling works in place. The unnamed stream is closed
// at the end of its statement, so the file is complete on disk before a caller hands its path to
// Init.
void WriteScrambled(const std::string& path, std::string text) {
  ScrambleTacticBytes(&text[0], text.size());
  std::ofstream(path, std::ios::binary) << text;
}

// A small fixed world: the ball at (10, 4), teammate 7 at (3, -2), the agent number 9,
// no opponents.
class TacticWorld : public ::testing::Test {
 protected:
  // These are globals that outlive a test, so the fixture sets them again before each one. MyTeam
  // is indexed by player number minus one: teammate 7 is element 6. The null player is put at the
  // origin because points of unbound roles are computed from its position.
  void SetUp() override {
    Agent::MyNumber = 9;
    wm::ball.pos = TVector<float>(10.0f, 4.0f);
    wm::MyTeam[6].pos = TVector<float>(3.0f, -2.0f);
    wm::NULLPLAYER.pos = TVector<float>();
    // No opponents and the offside line at the goal line.
    wm::FieldInfo.num_opponents = 0;
    wm::FieldInfo.offside_line.Store(wm::situation.CurrentTime, 52.5f);
  }
};

// ---------------------------------------------------------------------------------
// Points: parsing, the dump and the evaluation in the fixed world (role 2 bound to 7).
struct PointCase {
  const char* text;
  // A row that does not parse is checked no further. For a row with dumps false, the dump text is
  // not compared, but x and y still are.
  bool parses;
  bool dumps;
  const char* dump;
  float x, y;
};

// Offsets are added to the position of the reference object. With teammate 7 at (3, -2), "(pvar 2
// 3)" gives 3 + 3 = 6 and -2 + 3 = 1, the single number serving both axes. With the ball at (10,
// 4), "(ball x 2) (ball y -1)" gives 12 and 3. A plain "(pt 10)" likewise repeats its number for
// y.
TEST_F(TacticWorld, PointsParseDumpAndEvaluate) {
  const PointCase cases[] = {
      {"(pt 10 -5)", true, true, "(pt 10.000000 -5.000000)", 10, -5},
      {"(pt 10)", true, true, "(pt 10.000000 10.000000)", 10, 10},
      {"(pt ball)", true, true, "(pt ball)", 10, 4},
      {"(pt pvar 2 3)", true, true, "((pvar 2) x 3.000000)((pvar 2) y 3.000000)", 6, 1},
      {"(pvar 2 3)", true, true, "((pvar 2) x 3.000000)((pvar 2) y 3.000000)", 6, 1},
      {"((ori 10) (ball y 3))", true, true, "(ori 10.000000)(ball y 3.000000)", 10, 7},
      {"(((pvar 2) x 1) ((pvar 2) y -1))", true, true, "((pvar 2) x 1.000000)((pvar 2) y -1.000000)", 4, -3},
      {"((ball x 2) (ball y -1))", true, true, "(ball x 2.000000)(ball y -1.000000)", 12, 3},
      {"(ori 3)", true, true, "(ori 3.000000)(ori 3.000000)", 3, 3},
      // One "ball x" or "ball y" part only: the other coordinate is 0, and the dump,
      // which wants an x part and a y part, cannot write it.
      {"(ball x 5)", true, false, "", 15, 0},
      {"(ball y 5)", true, false, "", 0, 9},
      {"(foo 1)", false, false, "", 0, 0},
      {"(pt 1 2", false, false, "", 0, 0},
      {"()", false, false, "", 0, 0},
      {"no group", false, false, "", 0, 0},
  };
  for (const PointCase& c : cases) {
    TacticPoint point;
    const char* cursor = c.text;
    EXPECT_EQ(point.SetPoint(cursor), c.parses) << c.text;
    if (!c.parses) continue;
    bool ok = false;
    // The dump is taken before any role is bound. It writes the role as "(pvar 2)", not the player
    // or position behind it.
    const std::string text = Dump([&](std::FILE* out) { return tTacticManager::SavePoint(point, out); }, &ok);
    EXPECT_EQ(ok, c.dumps) << c.text;
    if (c.dumps) {
      EXPECT_EQ(text, c.dump) << c.text;
    }
    TacticPlayer roles;
    // Roles are written from 1 in the tactic language but stored from 0, so element 1 is role 2.
    // The value is a player number, here teammate 7.
    roles.pvar[1] = 7;
    point.SetPvar(roles);
    // Points that name no role must be valid as well, so this holds for each row that parsed.
    EXPECT_TRUE(point.IsValid()) << c.text;
    const TVector<float> p = point.GetPoint();
    EXPECT_FLOAT_EQ(p.x, c.x) << c.text;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.text;
  }
}

// An unbound role makes the point invalid, yet GetPoint still answers: the null player stands at
// the origin, so "(pvar 2 3)" gives 0 + 3 on both axes. Callers therefore have to ask IsValid,
// since the coordinates alone look like a normal point. A point that was never read is invalid
// too.
TEST_F(TacticWorld, PointOfAnUnboundRoleIsInvalidAndUsesTheNullPlayer) {
  TacticPoint point;
  const char* cursor = "(pvar 2 3)";
  ASSERT_TRUE(point.SetPoint(cursor));
  EXPECT_FALSE(point.IsValid());
  const TVector<float> p = point.GetPoint();
  EXPECT_FLOAT_EQ(p.x, 3.0f);
  EXPECT_FLOAT_EQ(p.y, 3.0f);
  TacticPoint reset;
  EXPECT_FALSE(reset.IsValid());
}

// ---------------------------------------------------------------------------------
struct TextCase {
  const char* text;
  bool parses;
  // Kept apart from parses because the two results are checked separately, each with its own
  // expectation.
  const char* dump;  // nullptr: the dump writer fails
};

// Regions are only read and written here, never evaluated, so the test needs no fixed world.
// "rectangle" is accepted as another spelling and is dumped as "rec", while an unknown shape, a
// missing corner or an unreadable corner makes the whole region fail.
TEST(TacticReader, RegionsParseAndDump) {
  const TextCase cases[] = {
      {"rec (pt 1 2) (pt 3 4)", true, "(rec ((pt 1.000000 2.000000))((pt 3.000000 4.000000) ))"},
      {"tri (pt 0 0) (pt 4 0) (pt 0 4)", true,
       "(tri ((pt 0.000000 0.000000))((pt 4.000000 0.000000))((pt 0.000000 4.000000) )"},
      {"arc (pt ball) 5 10 90 90", true, "(arc ((pt ball)) 5.000000 10.000000 90.000000 90.000000)"},
      {"rectangle (pt 1 2) (pt 3 4)", true, "(rec ((pt 1.000000 2.000000))((pt 3.000000 4.000000) ))"},
      {"rec (pt 1 2)", false, nullptr},
      {"tri (pt 0 0) (pt 4 0) (bad)", false, nullptr},
      {"arc (nothing) 1 2 3 4", false, nullptr},
      {"circle (pt 1 1) 3", false, nullptr},
  };
  for (const TextCase& c : cases) {
    TacticGeometry region;
    const char* cursor = c.text;
    EXPECT_EQ(region.SetGeometry(cursor), c.parses) << c.text;
    // The dump is tried even when the region did not parse, because the writer has to refuse a
    // half-read region rather than print what it has.
    bool ok = false;
    const std::string text = Dump([&](std::FILE* out) { return tTacticManager::SaveGeometry(region, out); }, &ok);
    EXPECT_EQ(ok, c.dump != nullptr) << c.text;
    if (c.dump != nullptr) {
      EXPECT_EQ(text, c.dump) << c.text;
    }
  }
}

struct ConditionCase {
  const char* text;
  // Held as an int so that a row can count up from the constant of the first role:
  // TA_NotBownerPvar1 + 2 is the atom for role 3, and TA_InPvar1 + 1 the one for role 2. The
  // enumerators of the four roles must therefore stay consecutive.
  int atom;
  int logic;
  const char* dump;  // nullptr: the dump writer fails (an unset atom)
};

// SetCondition succeeds for any group it finds, even one it does not understand: such a group
// becomes TA_None, and it is the dump that refuses it. Only text without a group makes the reading
// itself fail. An outer "condition" keyword may be left out, and a player number may stand with or
// without braces but is always dumped with them. Nodes with "and" or "or" keep the atom at TA_None
// and carry their meaning in logic.
TEST(TacticReader, ConditionsParseAndDump) {
  const ConditionCase cases[] = {
      {"(condition (bowner our 3))", TA_BownerOur, TL_Atom, "\n\t(bowner our {3})"},
      {"(bowner opp {2})", TA_BownerOpp, TL_Atom, "\n\t(bowner opp {2})"},
      {"(not (bowner opp 4))", TA_NotBownerOpp, TL_Atom, "\n\t(not (bowner opp {4}))"},
      {"(not (bowner our 0))", TA_NotBownerOur, TL_Atom, "\n\t(not (bowner our {0}))"},
      {"(not (bowner (pvar 3)))", TA_NotBownerPvar1 + 2, TL_Atom, "\n\t(not (bowner (pvar 3)))"},
      {"(in (pvar 2) (rec (pt 1 2) (pt 3 4)))", TA_InPvar1 + 1, TL_Atom,
       "\n\t(in (pvar 2) (rec ((pt 1.000000 2.000000))((pt 3.000000 4.000000) )))"},
      {"(bowner (pvar 4))", TA_BownerPvar1 + 3, TL_Atom, "\n\t(bowner (pvar 4))"},
      {"(ppos our 0 1 3 (tri (pt 0 0) (pt 4 0) (pt 0 4)))", TA_PposOur, TL_Atom,
       "\n\t(ppos our {0} 1 3 (tri ((pt 0.000000 0.000000))((pt 4.000000 0.000000))((pt 0.000000 4.000000) ))"},
      {"(ppos opp 1 0 0 (rec (pt 1 2) (pt 3 4)))", TA_PposOpp, TL_Atom,
       "\n\t(ppos opp {1} 0 0 (rec ((pt 1.000000 2.000000))((pt 3.000000 4.000000) )))"},
      {"(bpos (arc (pt 0 0) 0 5 0 360))", TA_Bpos, TL_Atom,
       "\n\t(bpos (arc ((pt 0.000000 0.000000)) 0.000000 5.000000 0.000000 360.000000))"},
      {"(false)", TA_False, TL_Atom, "\n\t(false)"},
      {"(condition (and (false) (or (bowner our 0) (false))))", TA_None, TL_And,
       "(condition(and\n\n\t(false)(condition(or\n\n\t(bowner our {0})\n\t(false)"},
      {"(or)", TA_None, TL_Or, "(condition(or\n"},
      // An atom whose region does not read keeps its kind; the region stays invalid.
      {"(bpos (rec (pt 1 2)))", TA_Bpos, TL_Atom, nullptr},
      {"(not (hold))", TA_None, TL_Atom, nullptr},
      {"(not (bowner ball))", TA_None, TL_Atom, nullptr},
      {"(in (nobody) (rec (pt 1 2) (pt 3 4)))", TA_None, TL_Atom, nullptr},
      {"(xyz)", TA_None, TL_Atom, nullptr},
  };
  for (const ConditionCase& c : cases) {
    TacticCondition condition;
    const char* cursor = c.text;
    EXPECT_TRUE(condition.SetCondition(cursor)) << c.text;
    EXPECT_EQ(condition.atom, c.atom) << c.text;
    EXPECT_EQ(condition.logic, c.logic) << c.text;
    bool ok = false;
    const std::string text = Dump([&](std::FILE* out) { return tTacticManager::SaveCondition(condition, out); }, &ok);
    EXPECT_EQ(ok, c.dump != nullptr) << c.text;
    if (c.dump != nullptr) {
      EXPECT_EQ(text, c.dump) << c.text;
    }
  }
  // With no parenthesis in the text there is nothing to read, which is the one case here where
  // false is returned.
  TacticCondition none;
  const char* cursor = "no group here";
  EXPECT_FALSE(none.SetCondition(cursor));
}

// The three numbers of ppos are read in the order number, minimum, maximum, so "3 1 2" must not be
// mixed up. The unknown "(zzz)" stays in the list as an unset child instead of being dropped,
// which is why three children are expected.
TEST(TacticReader, ConditionNumbersAndChildren) {
  TacticCondition condition;
  const char* cursor = "(and (ppos opp 3 1 2 (rec (pt 1 2) (pt 3 4))) (bowner (pvar 1)) (zzz))";
  ASSERT_TRUE(condition.SetCondition(cursor));
  // Fatal on a mismatch, because the lines below index the children directly.
  ASSERT_EQ(condition.children.size(), 3u);
  EXPECT_EQ(condition.children[0].number, 3);
  EXPECT_EQ(condition.children[0].minimum, 1);
  EXPECT_EQ(condition.children[0].maximum, 2);
  EXPECT_EQ(condition.children[1].atom, TA_BownerPvar1);
  EXPECT_EQ(condition.children[2].atom, TA_None);
}

struct ActionCase {
  const char* text;
  bool parses;
  bool do_flag;
  // Roles count from 0 here, so "(pvar 1)" is actor 0. The value 4, one past the last role, means
  // that no role was read, and the same holds for receiver.
  int actor;
  int kind;
  int receiver;
  const char* dump;
};

// A failed action keeps what was read before the failure: "(do (pvar 1) (shoot))" has its do flag
// and actor 0 but no kind, while "(go ...)" has nothing set. A "dont" keeps the ordinary kind,
// such as TAK_Pass, and differs only in do_flag. A pass may lack a receiver and still parse.
TEST(TacticReader, ActionsParseAndDump) {
  const ActionCase cases[] = {
      {"(do (pvar 1) (pass (pvar 3)))", true, true, 0, TAK_Pass, 2, "(do (pvar 1)(pass (pvar 3))\n"},
      {"(do (pvar 1) (pass))", true, true, 0, TAK_Pass, 4, "(do (pvar 1)(pass )\n"},
      {"(dont (pvar 2) (pass (pvar 1)))", true, false, 1, TAK_Pass, 0, "(dont (pvar 2)(pass (pvar 1))\n"},
      {"(dont (pvar 2) (hold))", true, false, 1, TAK_Hold, 4, "(dont (pvar 2)(hold))\n"},
      {"(do (pvar 4) (mark 13))", true, true, 3, TAK_Mark, 4, "(do (pvar 4)(mark {13}))\n"},
      {"(do (pvar 1) (position (pt 1 2)))", true, true, 0, TAK_PosPoint, 4,
       "(do (pvar 1)(pos (pt 1.000000 2.000000)))\n"},
      {"(do (pvar 1) (pos (rec (pt 1 2) (pt 3 4))))", true, true, 0, TAK_PosRegion, 4,
       "(do (pvar 1)(pos (rec ((pt 1.000000 2.000000))((pt 3.000000 4.000000) ))))\n"},
      // A region must stand in its own group: here the first corner is the target.
      {"(do (pvar 1) (pos rec (pt 1 2) (pt 3 4)))", true, true, 0, TAK_PosPoint, 4,
       "(do (pvar 1)(pos (pt 1.000000 2.000000)))\n"},
      {"(do (pvar 3) (dribble (pt 40 0)))", true, true, 2, TAK_DribblePoint, 4,
       "(do (pvar 3)(dribble (pt 40.000000 0.000000)))\n"},
      {"(dont (pvar 3) (dribble (arc (pt ball) 2 4 0 90)))", true, false, 2, TAK_DribbleRegion, 4,
       "(dont (pvar 3)(dribble (arc ((pt ball)) 2.000000 4.000000 0.000000 90.000000)))\n"},
      {"(do (pvar 5) (hold))", false, true, 4, TAK_None, 4, nullptr},
      {"(go (pvar 1) (hold))", false, false, 4, TAK_None, 4, nullptr},
      {"(do (pvar 1) (shoot))", false, true, 0, TAK_None, 4, nullptr},
      {"(do (pvar 1) (pos (nowhere)))", false, true, 0, TAK_None, 4, nullptr},
  };
  for (const ActionCase& c : cases) {
    BaseTacticAction action;
    const char* cursor = c.text;
    EXPECT_EQ(action.SetAction(cursor), c.parses) << c.text;
    EXPECT_EQ(action.do_flag, c.do_flag) << c.text;
    EXPECT_EQ(action.actor, c.actor) << c.text;
    EXPECT_EQ(action.kind, c.kind) << c.text;
    EXPECT_EQ(action.receiver, c.receiver) << c.text;
    // Rows that fail have a null dump, which must not reach the string comparison below.
    if (!c.parses) continue;
    // SaveAction takes a whole list, so the single action is wrapped in one. It is pushed straight
    // into the vector, without going through SetMyActionList.
    TotalAction list;
    list.actions.push_back(action);
    bool ok = false;
    const std::string text = Dump([&](std::FILE* out) { return tTacticManager::SaveAction(list, out); }, &ok);
    EXPECT_TRUE(ok) << c.text;
    EXPECT_EQ(text, c.dump) << c.text;
  }
}

// Role 5 is out of the range 1 to 4, so the second action fails and the third, though readable, is
// not reached. The list still counts as read because it holds one action. It fails only when its
// very first action does, as with role 0, which is also out of range.
TEST(TacticReader, ActionListStopsAtTheFirstFailingAction) {
  TotalAction list;
  const char* cursor = "(do (pvar 1) (hold)) (do (pvar 5) (hold)) (do (pvar 2) (hold))";
  EXPECT_TRUE(list.SetMyActionList(cursor));
  EXPECT_EQ(list.count, 1);
  TotalAction empty;
  cursor = "(do (pvar 0) (hold))";
  EXPECT_FALSE(empty.SetMyActionList(cursor));
  EXPECT_EQ(empty.count, 0);
}

// The reader marks a "dont" with do_flag and leaves the kind alone, so these kinds have no written
// form in the language. The actor is valid in each case, which leaves the kind as the reason for
// the refusal.
TEST(TacticReader, DumpRefusesActionsConvertedToTheirDontForm) {
  for (TacticActionKind kind : {TAK_DontPos, TAK_DontDribble, TAK_DontPass, TAK_DontHold}) {
    TotalAction list;
    BaseTacticAction action;
    action.actor = 0;
    action.kind = kind;
    list.actions.push_back(action);
    bool ok = true;
    Dump([&](std::FILE* out) { return tTacticManager::SaveAction(list, out); }, &ok);
    EXPECT_FALSE(ok) << kind;
  }
}

// ---------------------------------------------------------------------------------
// Whole tactics.
const char* const kWing =
    "(tactic (name \"wing\") (pnum 2) (condition (bowner our 0)) (stagenum 1) (priority 1.0) "
    "(30 (condition (and (bowner (pvar 1)) (in (pvar 2) (rec (pt 30 -34) (pt 52 -15))))) "
    "(do (pvar 1) (pass (pvar 2))) (do (pvar 2) (pos (arc (pt ball) 5 10 90 90)))) "
    "(succ (condition (bowner (pvar 2)))) (fail (condition (bowner opp 0))) (else (condition (false))))";

// The dump has a layout of its own and is not a copy of the input: numbers get six decimals,
// player numbers get braces, and the "condition" keyword around single atoms is gone. The expected
// text is compared character by character, so any change to the writer's blanks or line breaks
// shows up here.
TEST(TacticReader, WholeTacticDumpsAsWritten) {
  tTacticManager manager;
  EXPECT_EQ(manager.ReadTactics(kWing), 1);
  ASSERT_EQ(manager.count, 1);
  const Tactic& t = manager.tactics[0];
  EXPECT_STREQ(t.name, "wing");
  EXPECT_EQ(t.pnum, 2);
  EXPECT_EQ(t.stage_count, 1);
  EXPECT_FLOAT_EQ(t.priority, 1.0f);
  ASSERT_EQ(t.stages.size(), 1u);
  // The bare number that opens a stage group is its timeout.
  EXPECT_EQ(t.stages[0].timeout, 30);
  EXPECT_EQ(t.stages[0].actions.count, 2);
  bool ok = false;
  const std::string text = Dump([&](std::FILE* out) { return manager.SaveTactic(out); }, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text,
            "(tactic((name \"wing\")(pnum 2)\n"
            "\n\t(bowner our {0})\n"
            "(stagenum 1)(priority 1.000000))\n"
            "((30(\n"
            "(condition(and\n"
            "\n\t(bowner (pvar 1))"
            "\n\t(in (pvar 2) (rec ((pt 30.000000 -34.000000))((pt 52.000000 -15.000000) )))"
            "(do (pvar 1)(pass (pvar 2))\n"
            "(do (pvar 2)(pos (arc ((pt ball)) 5.000000 10.000000 90.000000 90.000000)))\n"
            "\n(succ \n\t(bowner (pvar 2))"
            "\n fail \n\t(bowner opp {0})"
            "\n else \n\t(false))\n");
}

// The middle tactic has only a "fail" condition. Reading accepts that, so all three are counted,
// but the writer cannot express a tactic with "succ" and "else" unset and stops there with false.
TEST(TacticReader, DumpStopsAtATacticWithoutAllEndConditions) {
  tTacticManager manager;
  const std::string text = std::string(kWing) +
                           "(tactic (name \"short\") (pnum 1) (bowner our 0) (stagenum 1) (priority 1) "
                           "(5 (false) (do (pvar 1) (hold))) (fail (bowner opp 0)))" + kWing;
  EXPECT_EQ(manager.ReadTactics(text.c_str()), 3);
  bool ok = true;
  const std::string dump = Dump([&](std::FILE* out) { return manager.SaveTactic(out); }, &ok);
  EXPECT_FALSE(ok);
  // The dump opens with "(tactic(", which is 8 characters, so the first tactic's name group begins
  // at position 8. Searching from 10 skips that one and would find only a second "wing".
  EXPECT_EQ(dump.find("(name \"wing\")", 10), std::string::npos);  // the third is not written
}

struct ReadCase {
  const char* what;
  std::string text;
  // Expected both as the return value and as the manager's count, which must agree for a manager
  // that starts empty.
  int read;
};

// A tactic that fails ends the reading altogether: the good tactic placed after it is not picked
// up, so such rows expect 0 and not 1. An unreadable start condition, or an unknown one like
// "(x)", is no failure, because it is merely kept unset. A stage, by contrast, needs both a
// condition group and at least one action.
TEST(TacticReader, ReadingEndsAtTheFirstTacticThatFails) {
  // Two stages are announced but one is written, so the group left for the second stage is "(succ
  // (false))", which cannot be read as a stage.
  const std::string two_stages_one_written =
      "(tactic (name \"a\") (pnum 1) (bowner our 0) (stagenum 2) (priority 1) (5 (false) (do (pvar 1) (hold))) "
      "(succ (false)))";
  const ReadCase cases[] = {
      {"empty text", "", 0},
      {"first group no tactic", std::string("(formation 433)") + kWing, 0},
      {"text between tactics is ignored", std::string("one ") + kWing + " two " + kWing + " three", 2},
      {"more stages counted than written", two_stages_one_written + kWing, 0},
      {"no name keyword", "(tactic (title \"a\") (pnum 1))", 0},
      {"no pnum", "(tactic (name \"a\") (stagenum 1))", 0},
      {"an unreadable start condition is kept unset",
       "(tactic (name \"a\") (pnum 1) (not (bowner ball)) (stagenum 0) (priority 1))", 1},
      {"no priority", "(tactic (name \"a\") (pnum 1) (x) (stagenum 0))", 0},
      {"a stage without actions", "(tactic (name \"a\") (pnum 1) (x) (stagenum 1) (priority 1) (5 (false)))", 0},
      {"a stage without condition", "(tactic (name \"a\") (pnum 1) (x) (stagenum 1) (priority 1) (5))", 0},
  };
  for (const ReadCase& c : cases) {
    tTacticManager manager;
    EXPECT_EQ(manager.ReadTactics(c.text.c_str()), c.read) << c.what;
    EXPECT_EQ(manager.count, c.read) << c.what;
  }
}

// The count given by stagenum decides how many groups are read as stages. With one announced, the
// "(6 ...)" group stands where "succ" is expected, so the end conditions behind it stay unset. The
// tactic itself is still accepted, and reading goes on with the next one.
TEST(TacticReader, ExtraStageGroupsHideTheEndConditions) {
  tTacticManager manager;
  const std::string text =
      "(tactic (name \"a\") (pnum 1) (bowner our 0) (stagenum 1) (priority 1) (5 (false) (do (pvar 1) (hold))) "
      "(6 (false) (do (pvar 2) (hold))) (succ (false)) (fail (false)) (else (false)))" + std::string(kWing);
  EXPECT_EQ(manager.ReadTactics(text.c_str()), 2);
  const Tactic& t = manager.tactics[0];
  EXPECT_EQ(t.stages.size(), 1u);
  EXPECT_EQ(t.success.atom, TA_None);
  EXPECT_EQ(t.failure.atom, TA_None);
  EXPECT_EQ(t.otherwise.atom, TA_None);
  EXPECT_STREQ(manager.tactics[1].name, "wing");
}

// End conditions are optional for the reader even when the text stops right after the last stage.
// Only the dump insists on them.
TEST(TacticReader, TacticWithoutEndConditionsIsRead) {
  tTacticManager manager;
  EXPECT_EQ(manager.ReadTactics("(tactic (name \"a\") (pnum 1) (bowner our 0) (stagenum 1) (priority 1) "
                                "(5 (false) (do (pvar 1) (hold))))"),
            1);
  EXPECT_EQ(manager.tactics[0].success.atom, TA_None);
}

// ---------------------------------------------------------------------------------
// Limits: each over-long or unclosed construct is refused with a console line, the
// tactics before it are kept, and nothing is written past a buffer (sanitizer build).
std::string TacticNamed(const std::string& name, const std::string& point = "(pt 1 2)") {
  // Complete in every respect, with all three end conditions, so that a refusal can come only from
  // the name or point passed in. Both are inserted as they are, without any check or escaping.
  return "(tactic (name \"" + name + "\") (pnum 1) (bowner our 0) (stagenum 1) (priority 1) (5 (false) (do (pvar 1) (pos " +
         point + "))) (succ (false)) (fail (false)) (else (false)))";
}

// A tactic of exactly `length` characters between its outer parentheses.
std::string TacticOfLength(std::size_t length) {
  std::string t = TacticNamed("long");
  // The limit applies to the characters between the outer parentheses, hence minus 2. The
  // requested length must be at least this large, as the padding below is an unsigned difference.
  // For 1023 the returned string has 1025 characters.
  const std::size_t inner = t.size() - 2;
  EXPECT_LE(inner, length);
  // The blanks go just before the last parenthesis, where they lengthen the tactic without
  // changing its meaning.
  t.insert(t.size() - 1, length - inner, ' ');
  return t;
}

struct LimitCase {
  const char* what;
  std::string tactic;  // read after one good tactic, before another
  bool accepted;
  // Empty for accepted rows, which must print nothing at all.
  const char* console;  // part of the console line of a refusal
};

// Each limit is tested at its largest accepted length and at one more. In the point rows, "pt 1 2"
// is 6 characters inside the parenthesis, so 99 - 6 blanks bring the content to exactly 99. The
// name of 500 goes far beyond the limit to show that the excess does not matter.
TEST(TacticReader, LimitsRefuseOverLongAndUnclosedConstructs) {
  const std::string good = TacticNamed("good");
  const LimitCase cases[] = {
      {"name of 19", TacticNamed(std::string(19, 'n')), true, ""},
      {"name of 20", TacticNamed(std::string(20, 'n')), false, "name longer than 19"},
      {"name of 500", TacticNamed(std::string(500, 'n')), false, "name longer than 19"},
      {"tactic of 1023", TacticOfLength(1023), true, ""},
      {"tactic of 1024", TacticOfLength(1024), false, "a tactic longer than 1023"},
      {"point of 99", TacticNamed("p", "(pt 1 2" + std::string(99 - 6, ' ') + ")"), true, ""},
      {"point of 100", TacticNamed("p", "(pt 1 2" + std::string(100 - 6, ' ') + ")"), false,
       "a point longer than 99"},
  };
  for (const LimitCase& c : cases) {
    tTacticManager manager;
    const std::string text = good + c.tactic + good;
    testing::internal::CaptureStdout();
    manager.ReadTactics(text.c_str());
    const std::string console = testing::internal::GetCapturedStdout();
    // A refusal ends the reading, so the good tactic behind it is lost and only the first remains.
    // An accepted row gives all three.
    EXPECT_EQ(manager.count, c.accepted ? 3 : 1) << c.what;
    if (c.accepted) {
      EXPECT_EQ(console, "") << c.what;
    } else {
      EXPECT_NE(console.find(c.console), std::string::npos) << c.what << ": " << console;
    }
  }
}

// The broken tactic comes last on purpose: were another to follow, the quote that opens its name
// could be taken for the missing one. The good tactic read before it must survive.
TEST(TacticReader, NameWithoutClosingQuoteIsRefused) {
  tTacticManager manager;
  const std::string text =
      TacticNamed("good") + "(tactic (name \"" + std::string(300, 'q') + ") (pnum 1) (stagenum 0) (priority 1))";
  testing::internal::CaptureStdout();
  manager.ReadTactics(text.c_str());
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(manager.count, 1);
  EXPECT_NE(console.find("closing quote"), std::string::npos) << console;
}

TEST(TacticReader, UnclosedLastTacticIsRefused) {
  tTacticManager manager;
  std::string cut = TacticNamed("cut");
  // Removes only the outermost parenthesis. The "else" group before it is still closed, so every
  // part of the tactic is readable and just its end is missing.
  cut.pop_back();
  const std::string text = TacticNamed("good") + cut;
  testing::internal::CaptureStdout();
  manager.ReadTactics(text.c_str());
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(manager.count, 1);
  EXPECT_NE(console.find("without its closing parenthesis"), std::string::npos) << console;
}

// A file of exactly `length` characters: tactics separated by blanks, the last one
// ending at the last character.
std::string FileOfLength(std::size_t length, int* tactics) {
  const std::string t = TacticNamed("t");
  std::string text;
  *tactics = 0;
  // Asks for room for two more tactics with their blanks, so that one always remains for the last,
  // which is placed at the very end. With a tactic of 10 characters and a length of 35, the loop
  // runs at sizes 0 and 11 and stops at 22, since 22 + 22 exceeds 35. Then 3 blanks and the last
  // tactic make 35, with 3 tactics in all. The length must hold at least one tactic.
  while (text.size() + 2 * (t.size() + 1) <= length) {
    text += t + " ";
    ++*tactics;
  }
  text.append(length - text.size() - t.size(), ' ');
  text += t;
  ++*tactics;
  return text;
}

// A file of exactly the limit is read whole and without a warning. With one character more, the
// cut takes the final parenthesis of the last tactic, because the file ends with it, so exactly
// one tactic is lost. Init still succeeds in that case and reports the smaller number.
TEST(TacticReader, FileLimitKeepsTheTacticsWithinIt) {
  const testsupport::TempDir dir("tactic");
  const std::string path = dir.Path("limit.conf");
  int tactics = 0;
  WriteScrambled(path, FileOfLength(kTacticTextMax, &tactics));
  tTacticManager full;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(full.Init(path.c_str()));
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(full.count, tactics);
  EXPECT_NE(console.find("Tactics = " + std::to_string(tactics)), std::string::npos) << console;
  EXPECT_EQ(console.find("longer than"), std::string::npos) << console;

  // FileOfLength sets the tactic count anew, so the comparisons below refer to this second file
  // and not to the first.
  WriteScrambled(path, FileOfLength(kTacticTextMax + 1, &tactics));
  tTacticManager cut;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(cut.Init(path.c_str()));
  console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(cut.count, tactics - 1);
  EXPECT_NE(console.find("longer than 24999 characters"), std::string::npos) << console;
  EXPECT_NE(console.find("Tactics = " + std::to_string(tactics - 1)), std::string::npos) << console;
}

// The manager is filled first so that the test can tell a failed Init that leaves it alone from
// one that clears it: the count must still be 1 after each attempt.
TEST(TacticReader, MissingFileIsReportedAndLeavesTheManagerAlone) {
  tTacticManager manager;
  manager.ReadTactics(kWing);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(manager.Init("/nonexistent/becrazy.conf"));
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("Read Crazy File failed!!"), std::string::npos) << console;
  EXPECT_EQ(manager.count, 1);
  // No file named is a file that cannot be read: reported the same way, played without
  // tactics, and a null name is never opened.
  for (const char* unnamed : {"", static_cast<const char*>(nullptr)}) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.Init(unnamed));
    const std::string reported = testing::internal::GetCapturedStdout();
    EXPECT_NE(reported.find("Read Crazy File failed!!"), std::string::npos) << reported;
    EXPECT_EQ(manager.count, 1);
  }
}

// ---------------------------------------------------------------------------------
// Scrambling.
TEST(TacticScramble, IsAnInvolutionWhoseKeyDependsOnThePosition) {
  // A fixed seed gives the same bytes, lengths and offsets on every run, so a failure can be
  // repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(1 + random() % 5000, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::size_t offset = random() % 3000;
    std::string scrambled = bytes;
    ScrambleTacticBytes(&scrambled[0], scrambled.size(), offset);
    if (bytes.size() > 16) {
      EXPECT_NE(scrambled, bytes);
    }
    // In two pieces it is the same as in one go.
    std::string pieces = bytes;
    // The second piece passes offset + half, because the key follows the position in the whole
    // text and not in the piece. For a single byte, half is 0, so the first call covers nothing
    // and the second does all the work.
    const std::size_t half = pieces.size() / 2;
    ScrambleTacticBytes(&pieces[0], half, offset);
    ScrambleTacticBytes(&pieces[half], pieces.size() - half, offset + half);
    EXPECT_EQ(pieces, scrambled);
    // Applying the same operation again at the same offset must restore the bytes. There is no
    // separate unscrambling function, and the tests that read the team's file rely on this.
    ScrambleTacticBytes(&scrambled[0], scrambled.size(), offset);
    EXPECT_EQ(scrambled, bytes);
  }
  int distinct[256] = {};
  // The key value serves as an index, so it has to lie between 0 and 255. Each value seen is
  // marked once, and the sum below therefore counts distinct values: more than 200 of the 256 must
  // occur within the first 2048 positions.
  for (std::size_t i = 0; i < 2048; ++i) distinct[TacticScrambleKey(i)] = 1;
  int values = 0;
  for (int d : distinct) values += d;
  EXPECT_GT(values, 200);
}

TEST(TacticScramble, FileReadsAsItsPlainText) {
  const testsupport::TempDir dir("tactic");
  const std::string path = dir.Path("wing.conf");
  const std::string text = std::string(kWing) + "\n" + kWing + "\n";
  WriteScrambled(path, text);
  // Makes sure the file really is scrambled. Otherwise the comparison below could pass without any
  // unscrambling having taken place.
  EXPECT_NE(ReadBytes(path), text);
  tTacticManager from_file, from_text;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(from_file.Init(path.c_str()));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Tactics = 2"), std::string::npos);
  from_text.ReadTactics(text.c_str());
  bool ok1 = false, ok2 = false;
  EXPECT_EQ(Dump([&](std::FILE* out) { return from_file.SaveTactic(out); }, &ok1),
            Dump([&](std::FILE* out) { return from_text.SaveTactic(out); }, &ok2));
  // Two dumps that both failed could also be equal, so the comparison means something only if both
  // writers succeeded.
  EXPECT_TRUE(ok1 && ok2);
}

// ---------------------------------------------------------------------------------
// The team's own tactic file.
TEST(TeamTactics, ToolRemakesTheFileByteForByte) {
  const testsupport::TempDir dir("tactic");
  const std::string made = dir.Path("becrazy.conf");
  const std::string source = std::string(SOURCE_DIR) + "/data/tactics.tac";
  // Fatal on failure, since without the tool's output there is nothing to compare.
  ASSERT_EQ(testsupport::RunTool("mktactics", {source, made}, " > /dev/null"), 0) << "mktactics " << source << " " << made;
  const std::string committed = ReadBytes(std::string(SOURCE_DIR) + "/data/becrazy.conf");
  // ReadBytes returns an empty string for a missing file, so without this check two absent files
  // would pass as identical.
  ASSERT_FALSE(committed.empty());
  // Compares inside EXPECT_TRUE so that a mismatch prints this message instead of both files'
  // scrambled bytes. Whoever edits the source text has to run the tool again and store its result.
  EXPECT_TRUE(ReadBytes(made) == committed) << "data/becrazy.conf is not made from data/tactics.tac";
}

TEST(TeamTactics, PlayerReadsEveryTacticOfTheFile) {
  const std::string path = std::string(SOURCE_DIR) + "/data/becrazy.conf";
  std::string plain = ReadBytes(path);
  // Scrambling is its own inverse, so this call turns the stored bytes back into plain text.
  ScrambleTacticBytes(&plain[0], plain.size());
  // Counts the groups separately from the full reading. Because the reading ends at the first
  // tactic that fails, a single bad one would leave manager.count below this number.
  const int written = CountTacticGroups(plain.c_str());
  EXPECT_GE(written, 5);
  tTacticManager manager;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(manager.Init(path.c_str()));
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(manager.count, written);
  EXPECT_NE(console.find("Tactics = " + std::to_string(written)), std::string::npos) << console;
  bool ok = false;
  // The text itself is not looked at. The writer refuses tactics with unset end conditions or
  // unreadable atoms, so its success shows that the file's tactics were understood in full, which
  // the count alone would not.
  Dump([&](std::FILE* out) { return manager.SaveTactic(out); }, &ok);
  EXPECT_TRUE(ok);
}

// ---------------------------------------------------------------------------------
// The model's small computations.
TEST(TacticModel, FreshManagerPublishesTheNoneAction) {
  // CurrentAction must be usable before anything has been read or chosen, so it yields an action
  // of kind TAK_None. For both the pass receiver and the running tactic, -1 stands for none.
  tTacticManager manager;
  const BaseTacticAction& a = manager.CurrentAction();
  EXPECT_EQ(a.kind, TAK_None);
  EXPECT_EQ(a.GetPassReceiver(), -1);
  EXPECT_EQ(a.GetTargetPos(), TVector<float>());
  EXPECT_EQ(manager.running_tactic, -1);
}

TEST(TacticModel, PassReceiverTable) {
  struct Case { const char* text; int receiver; };
  const Case cases[] = {
      {"(do (pvar 1) (pass (pvar 3)))", 8},
      {"(do (pvar 1) (pass (pvar 4)))", -1},  // role 4 unbound
      {"(do (pvar 1) (pass))", -1},
      {"(do (pvar 1) (hold))", -1},
      {"(do (pvar 1) (mark 3))", -1},
  };
  // Only roles 1 and 3 are bound. A pass to role 3 thus resolves to player 8, while role 4 gives
  // -1, just like a pass without a receiver or an action that is no pass.
  TacticPlayer roles;
  roles.pvar[0] = 5;
  roles.pvar[2] = 8;
  for (const Case& c : cases) {
    BaseTacticAction action;
    const char* cursor = c.text;
    ASSERT_TRUE(action.SetAction(cursor)) << c.text;
    action.SetPvar(roles);
    EXPECT_EQ(action.GetPassReceiver(), c.receiver) << c.text;
  }
}

// Every nested element holds the same four role values after a push-down.
void ExpectRoles(const TacticPlayer& p, const TacticPlayer& want, const char* where) {
  // Each element carries its own copy of the four roles, so a level that the push-down skipped
  // would keep old values. The label tells which level that was.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p.pvar[i], want.pvar[i]) << where << " role " << i;
}
void ExpectRoles(const TacticGeometry& g, const TacticPlayer& want) {
  ExpectRoles(static_cast<const TacticPlayer&>(g), want, "region");
  for (const TacticPoint& p : g.point) ExpectRoles(p, want, "point");
}
// Checks the node itself, its region and then its children, recursively. The region is checked on
// every node, even on "and", "or" and "false", which do not use one, so the push-down may not skip
// it there.
void ExpectRoles(const TacticCondition& c, const TacticPlayer& want) {
  ExpectRoles(static_cast<const TacticPlayer&>(c), want, "condition");
  ExpectRoles(c.region, want);
  for (const TacticCondition& child : c.children) ExpectRoles(child, want);
}

TEST(TacticModel, PushDownReachesEveryNestedElement) {
  tTacticManager manager;
  ASSERT_EQ(manager.ReadTactics(kWing), 1);
  // A copy, so the new condition and the roles do not touch the tactic held by the manager.
  TacticStage stage = manager.tactics[0].stages[0];
  const char* cursor = "(and (or (in (pvar 1) (tri (pt 0 0) (pvar 2 1) (pt ball))) (false)) (bpos (arc (pvar 3 0) 0 5 0 90)))";
  // The copied condition still holds the tree read from kWing and is cleared before another is
  // read into it. The new text puts a role-based point inside a region inside an "or" inside an
  // "and", to reach the deepest nesting.
  stage.condition.ResetAll();
  ASSERT_TRUE(stage.condition.SetCondition(cursor));
  TacticPlayer roles;
  roles.pvar[0] = 3;
  // An unbound role has to be handed down like the others, not passed over.
  roles.pvar[1] = -1;
  roles.pvar[2] = 14;
  roles.pvar[3] = 7;
  stage.SetPvar(roles);
  ExpectRoles(static_cast<const TacticPlayer&>(stage), roles, "stage");
  ExpectRoles(stage.condition, roles);
  ExpectRoles(static_cast<const TacticPlayer&>(stage.actions), roles, "list");
  for (const BaseTacticAction& a : stage.actions.actions) {
    ExpectRoles(static_cast<const TacticPlayer&>(a), roles, "action");
    ExpectRoles(a.target, roles, "target");
    ExpectRoles(a.region, roles);
  }
}

TEST(TacticModel, MyActionIsTheFirstWhoseRoleHoldsMyNumber) {
  tTacticManager manager;
  ASSERT_EQ(manager.ReadTactics(
                "(tactic (name \"a\") (pnum 1) (x) (stagenum 1) (priority 1) "
                "(5 (false) (do (pvar 2) (hold)) (do (pvar 1) (pass)) (do (pvar 2) (pass)))"
                "(succ (false)) (fail (false)) (else (false)))"),
            1);
  // A reference, unlike a copy, lets the address comparisons below refer to the manager's own
  // actions.
  TacticStage& stage = manager.tactics[0].stages[0];
  Agent::MyNumber = 4;
  EXPECT_FALSE(stage.IsExistMyAction());
  // When no role holds the agent's number, the stage returns its own none action rather than a
  // null reference or the first entry, so the address is compared as well as the kind.
  EXPECT_EQ(&stage.GetMyAction(), stage.none_action.get());
  EXPECT_EQ(stage.GetMyAction().kind, TAK_None);
  // Role 2 now belongs to the agent. Both the first and the third action name that role, and the
  // earlier one must win.
  stage.pvar[1] = 4;
  EXPECT_TRUE(stage.IsExistMyAction());
  EXPECT_EQ(&stage.GetMyAction(), &stage.actions.actions[0]);
  // Role 2 goes to another player and role 1 to the agent, so the choice has to move to the second
  // action.
  stage.pvar[1] = 6;
  stage.pvar[0] = 4;
  EXPECT_EQ(&stage.GetMyAction(), &stage.actions.actions[1]);
}

// A rectangle is represented by its midpoint, (0 + 10) / 2 = 5 and (0 - 4) / 2 = -2, and a
// triangle by the mean of its corners, (0 + 6 + 0) / 3 = 2 and (0 + 0 + 3) / 3 = 1. For an arc the
// point comes from sampled directions, so a narrow arc between two of them yields (0, 0).
TEST_F(TacticWorld, RepresentativePointsOfRegions) {
  struct Case { const char* text; float x, y; };
  const Case cases[] = {
      {"rec (pt 0 0) (pt 10 -4)", 5, -2},
      {"tri (pt 0 0) (pt 6 0) (pt 0 3)", 2, 1},
      // Start 45 and width 10 contain none of the sampled directions.
      {"arc (pt 20 5) 5 10 45 10", 0, 0},
      // An arc without extent: its centre, not the pitch centre.
      {"arc (pt 20 5) 0 0 0 90", 20, 5},
  };
  for (const Case& c : cases) {
    TacticGeometry region;
    const char* cursor = c.text;
    ASSERT_TRUE(region.SetGeometry(cursor)) << c.text;
    const TVector<float> p = region.GetGeometryPoint();
    EXPECT_NEAR(p.x, c.x, 1e-4) << c.text;
    EXPECT_NEAR(p.y, c.y, 1e-4) << c.text;
  }
}

TEST_F(TacticWorld, RingSectorSamplesOnlyDirectionsWithinIt) {
  // Start 40 and width 50: the directions 60 and 90, both ends inclusive.
  for (const char* text : {"arc (pt -20 0) 5 10 40 50", "arc (pt -20 0) 5 10 60 30"}) {
    TacticGeometry region;
    const char* cursor = text;
    ASSERT_TRUE(region.SetGeometry(cursor));
    // Subtracting the arc's centre leaves the direction from it, whose angle is in degrees.
    // Without this the angle would be taken from the pitch centre.
    const TVector<float> d = region.GetRingsectorPoint() - TVector<float>(-20, 0);
    const float angle = d.Angle();
    // Either direction is accepted, since the test does not fix which one is picked. The second
    // arc runs from 60 to 60 + 30 = 90, so both lie exactly on its ends. The tolerance covers the
    // rounding of going to coordinates and back.
    EXPECT_TRUE(std::fabs(angle - 60) < 0.01f || std::fabs(angle - 90) < 0.01f) << text << ": " << angle;
  }
}

}  // namespace
