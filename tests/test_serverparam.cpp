/*
 * Feeds server messages to the parameter parser and checks what reaches the ServerParam statics,
 * the wm::playertypes table and the teammate and agent records. The input is either cut out of a
 * recorded transcript by Received or written by hand for the edge cases. The parser and everything
 * it writes are global, so the fixture takes one snapshot before anything is parsed and its SetUp
 * copies it back before each test. Tests that walk a table of cases call SetUp themselves between
 * cases. Player records and type assignments are outside the snapshot, so a test that needs them
 * in a known state has to set them.
 */
#include "runtime/serverparam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "decision/agent.h"
#include "runtime/clientparam.h"
#include "runtime/paramreaderutil.h"
#include "runtime/parseparam.h"
#include "worldmodel/player.h"
#include "worldmodel/worldmodel.h"

namespace {

// The received messages of a transcript whose text begins with "(keyword ", each given
// as the text after the keyword.
std::vector<std::string> Received(const std::string& file, const std::string& keyword) {
  // A file that can't be opened gives no lines and so an empty result; callers assert the count
  // before they index it.
  std::ifstream in(std::string(TRANSCRIPT_DIR) + "/" + file);
  std::vector<std::string> out;
  std::string line;
  // The bracket before the keyword and the space after it make it match as a whole word:
  // "player_type" doesn't pick up "(change_player_type 2 1)".
  const std::string mark = " < (" + keyword + " ";
  while (std::getline(in, line)) {
    std::size_t at = line.find(mark);
    // The -1 keeps the space after the keyword, so "(change_player_type 2 1)" comes back as " 2
    // 1)", the form the hand-written cases use as well.
    if (at != std::string::npos) out.push_back(line.substr(at + mark.size() - 1));
  }
  return out;
}

// Number of bytes to save and restore behind a row's target. Strings count with their whole
// buffer, not their current length; types not named here are taken as bool, so a new type of
// another size needs its own case.
std::size_t target_size(const option_t& row) {
  switch (row.type) {
    case OPTION_INT: return sizeof(int);
    case OPTION_FLOAT: return sizeof(float);
    case OPTION_DOUBLE: return sizeof(double);
    case OPTION_STRING: return row.capacity;
    default: return sizeof(bool);
  }
}

// Every server parameter and the player types as compiled, put back before each test.
class ServerParams : public ::testing::Test {
 protected:
  // The rows are kept as raw bytes in table order. SetUp pairs them with the table by index, so
  // both loops must walk the same list in the same way.
  struct Saved {
    std::vector<std::vector<char>> rows;
    float kickable_area;
    std::vector<PlayerType> types;
  };
  static const Saved& defaults() {
    // Filled once, on the first call, which comes from the first SetUp. The values count as
    // defaults only because nothing has been parsed by then.
    static const Saved saved = [] {
      Saved s;
      for (const option_t* row = ServerParam::OptionList; row->name[0]; ++row) {
        const char* p = static_cast<const char*>(row->target);
        s.rows.emplace_back(p, p + target_size(*row));
      }
      s.kickable_area = ServerParam::kickable_area;
      s.types = wm::playertypes;
      return s;
    }();
    return saved;
  }

  // The raw copy comes first and the time message second. The parser keeps the times it received
  // apart from the values it derives, so copying the statics alone would leave an earlier test's
  // times to come back with the next message. A half_time of 300 is in seconds: 300 * 1000 / 100
  // gives the 3000 cycles of the default.
  void SetUp() override {
    const Saved& s = defaults();
    std::size_t i = 0;
    for (const option_t* row = ServerParam::OptionList; row->name[0]; ++row, ++i) {
      std::memcpy(row->target, s.rows[i].data(), s.rows[i].size());
    }
    ServerParam::kickable_area = s.kickable_area;
    wm::playertypes = s.types;
    // The times as received go back to the compiled ones too.
    Parse("(half_time 300)(simulator_step 100)(send_step 150)(send_vi_step 100)"
          "(synch_offset 60)(sense_body_step 100)(slow_down_factor 1)");
    // Has to follow the Parse above, because parsing can replace this value with a derived one, as
    // in RealServerParamMessage, where it ends as 1.0.
    ServerParam::player_speed_max = 1.05f;
  }

  static void Parse(const std::string& text) { parser.Parse_ServerParams(text.c_str()); }

  // One parser serves all the tests, so times received in one test stay in it until SetUp sends
  // new ones.
  static ParseParamV8 parser;
};
ParseParamV8 ServerParams::parser;

TEST_F(ServerParams, TableHas144RowsAndTheFirstDuplicateWins) {
  int rows = 0;
  for (const option_t* row = ServerParam::OptionList; row->name[0]; ++row) ++rows;
  // Adding or removing a row changes this count and the last index, 143, checked below.
  EXPECT_EQ(rows, 144);
  EXPECT_STREQ(ServerParam::OptionList[0].name, "host");
  EXPECT_STREQ(ServerParam::OptionList[143].name, "tackle_width");
  OurParamReader reader;
  reader.AddItems(ServerParam::OptionList);
  // Where a name is listed more than once, the type or capacity of the row found tells which one
  // Find returned.
  EXPECT_EQ(reader.Find("verbose")->type, OPTION_ONOFF);
  EXPECT_EQ(reader.Find("record_messages")->type, OPTION_ONOFF);
  EXPECT_EQ(reader.Find("tackle_dist")->type, OPTION_DOUBLE);
  EXPECT_EQ(reader.Find("replay")->capacity, 1024u);
}

TEST_F(ServerParams, CompiledDefaults) {
  EXPECT_FLOAT_EQ(ServerParam::kickable_area, 1.085f);
  EXPECT_FLOAT_EQ(ServerParam::semi_pitch_length, 52.5f);
  EXPECT_FLOAT_EQ(ServerParam::semi_pitch_width, 34.0f);
  EXPECT_FLOAT_EQ(ServerParam::catch_area_l, 2.0f);
  EXPECT_FLOAT_EQ(ServerParam::min_power, -30.0f);
  EXPECT_EQ(ServerParam::half_time, 3000);
  EXPECT_STREQ(ServerParam::host, "127.0.0.1");
  EXPECT_TRUE(ServerParam::use_offside);
  EXPECT_TRUE(ServerParam::text_logging);
}

// Several expected values differ from the compiled ones, such as catch_area_l going from 2.0 to
// 1.2 and min_power from -30 to -100, which shows that the message was really applied.
TEST_F(ServerParams, RealServerParamMessage) {
  std::vector<std::string> messages = Received("field-player.txt", "server_param");
  ASSERT_EQ(messages.size(), 1u);
  Parse(messages[0]);
  EXPECT_FLOAT_EQ(ServerParam::catch_area_l, 1.2f);
  EXPECT_FLOAT_EQ(ServerParam::min_power, -100.0f);
  EXPECT_FLOAT_EQ(ServerParam::offside_area, 2.5f);
  EXPECT_FLOAT_EQ(ServerParam::baccel_max, 2.7f);  // kept: the server calls it ball_accel_max
  EXPECT_EQ(ServerParam::goalie_max_moves, 2);
  EXPECT_EQ(ServerParam::game_log_version, 6);
  EXPECT_EQ(ServerParam::half_time, 200);  // 20 s at 100 ms
  EXPECT_EQ(ServerParam::simulator_step, 100);
  EXPECT_EQ(ServerParam::send_step, 150);
  EXPECT_TRUE(ServerParam::forbid_kickoff_offside);
  EXPECT_FALSE(ServerParam::coach_mode);
  EXPECT_TRUE(ServerParam::text_log_fixed);
  EXPECT_STREQ(ServerParam::text_log_dir, "logs");
  EXPECT_STREQ(ServerParam::game_log_fixed_name, "match");
  EXPECT_STREQ(ServerParam::log_date_format, "%Y%m%d%H%M%S-");
  EXPECT_DOUBLE_EQ(ServerParam::TACKLE_DIST, 2.0);
  EXPECT_DOUBLE_EQ(ServerParam::TACKLE_WIDTH, 1.25);
  EXPECT_EQ(ServerParam::TACKLE_CYCLES, 10);
  EXPECT_FLOAT_EQ(ServerParam::player_speed_max, 1.0f);  // 100 * 0.006 / 0.6
  EXPECT_FLOAT_EQ(ServerParam::kickable_area, 1.085f);
}

TEST_F(ServerParams, OmittedKeysKeepTheirValues) {
  Parse("(goal_width 15)(kickable_margin 0.9)(unknown_key 3)(coach)");
  EXPECT_FLOAT_EQ(ServerParam::goal_width, 15.0f);
  EXPECT_FLOAT_EQ(ServerParam::player_size, 0.3f);
  EXPECT_FALSE(ServerParam::coach_mode);  // no value: the empty word is false
  // Recomputed although only the margin was sent: 0.9 + 0.085 + 0.3 = 1.285, with the other two
  // terms keeping their defaults.
  EXPECT_FLOAT_EQ(ServerParam::kickable_area, 0.9f + 0.085f + 0.3f);
  EXPECT_EQ(ServerParam::half_time, 3000);
}

// The comparisons are exact on purpose. 0.0271 and 6.1 have no exact float form, so a detour
// through float would change them; 2.5 alone would not show it.
TEST_F(ServerParams, DoublesKeepTheirPrecision) {
  Parse("(tackle_dist 2.5)(tackle_power_rate 0.0271)(tackle_exponent 6.1)");
  EXPECT_EQ(ServerParam::TACKLE_DIST, 2.5);
  EXPECT_EQ(ServerParam::TACKLE_POWER_RATE, 0.0271);
  EXPECT_EQ(ServerParam::TACKLE_EXPONENT, 6.1);
}

TEST_F(ServerParams, SlowDownScalesTheStepsOnce) {
  Parse("(half_time 300)(simulator_step 100)(slow_down_factor 2)");
  // Cycles are counted with the step before scaling: 300 * 1000 / 100 = 3000. With the scaled step
  // of 200 it would come out as 1500.
  EXPECT_EQ(ServerParam::half_time, 3000);
  EXPECT_EQ(ServerParam::simulator_step, 200);
  EXPECT_EQ(ServerParam::send_step, 300);
  EXPECT_EQ(ServerParam::send_vi_step, 200);
  EXPECT_EQ(ServerParam::synch_offset, 120);
  EXPECT_EQ(ServerParam::sense_body_step, 200);
  EXPECT_EQ(ServerParam::recv_step, 10);  // not a scaled step

  // A second message, with or without the time keys, gives the same values.
  Parse("(goal_width 14.02)");
  // Scaling the already scaled statics again would give steps of 400 and 600 here.
  EXPECT_EQ(ServerParam::half_time, 3000);
  EXPECT_EQ(ServerParam::simulator_step, 200);
  EXPECT_EQ(ServerParam::send_step, 300);
  Parse("(half_time 300)(simulator_step 100)(slow_down_factor 2)");
  EXPECT_EQ(ServerParam::half_time, 3000);
  EXPECT_EQ(ServerParam::simulator_step, 200);
  // The factor alone is enough to undo the scaling, since the steps are worked out again from the
  // times as received.
  Parse("(slow_down_factor 1)");
  EXPECT_EQ(ServerParam::simulator_step, 100);
  EXPECT_EQ(ServerParam::sense_body_step, 100);
}

struct StepCase {
  const char* text;
  int half_time;       // cycles
  int simulator_step;  // scaled
  int slow_down;
};

TEST_F(ServerParams, UnusableTimesKeepTheirDefaults) {
  // An unusable value falls back alone, and the rest of the message still counts. With step -5 and
  // half_time 20, the step stays 100 and the half is 20 * 1000 / 100 = 200 cycles. With a step of
  // 5000, one second makes no full cycle, so the default 300 s is used: 300 * 1000 / 5000 = 60. In
  // the last case 2000000000 * 4 is beyond int and stops at 2147483647.
  const StepCase cases[] = {
      {"(simulator_step 0)", 3000, 100, 1},
      {"(simulator_step -5)(half_time 20)", 200, 100, 1},
      {"(half_time 0)", 3000, 100, 1},
      {"(half_time -10)", 3000, 100, 1},
      {"(half_time 1)(simulator_step 5000)", 60, 5000, 1},  // 1 s is no cycle at 5 s
      {"(slow_down_factor 0)", 3000, 100, 1},
      {"(slow_down_factor -3)", 3000, 100, 1},
      {"(half_time 2147483647)", 2147483647, 100, 1},  // saturates, no overflow
      {"(simulator_step 2000000000)(slow_down_factor 4)", 0, 2147483647, 4},
  };
  for (const StepCase& c : cases) {
    // Without this, times received in one case would carry over into the next.
    SetUp();
    testing::internal::CaptureStdout();
    Parse(c.text);
    testing::internal::GetCapturedStdout();
    // A 0 in the table means that the exact number of cycles is left open; it must still be
    // positive.
    if (c.half_time > 0) {
      EXPECT_EQ(ServerParam::half_time, c.half_time) << c.text;
    }
    EXPECT_GT(ServerParam::half_time, 0) << c.text;
    EXPECT_EQ(ServerParam::simulator_step, c.simulator_step) << c.text;
    EXPECT_EQ(ServerParam::slow_down_factor, c.slow_down) << c.text;
  }
}

// A value too long for its buffer is dropped whole rather than cut, and parsing goes on with the
// next key: the 22-character host leaves the default, and game_log_dir after the oversized text is
// still read.
TEST_F(ServerParams, StringsFromTheServerAreBounded) {
  testing::internal::CaptureStdout();
  Parse("(host 1234567890123456789012)(text_log_dir \"" + std::string(3000, 'd') +
        "\")(game_log_dir \"ok\")");
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(ServerParam::host, "127.0.0.1");
  EXPECT_STREQ(ServerParam::text_log_dir, "");
  EXPECT_STREQ(ServerParam::game_log_dir, "ok");
  EXPECT_NE(console.find("option text_log_dir: value longer than 1023 characters ignored"),
            std::string::npos);
}

TEST_F(ServerParams, PlayerParamIsIgnored) {
  std::vector<std::string> messages = Received("field-player.txt", "player_param");
  ASSERT_EQ(messages.size(), 1u);
  parser.Parse_PlayerParams(messages[0].c_str());
  EXPECT_FLOAT_EQ(ServerParam::player_decay_delta_min, -0.1f);
  EXPECT_EQ(ServerParam::player_types, 18);
}

TEST_F(ServerParams, RealPlayerTypes) {
  std::vector<std::string> messages = Received("field-player.txt", "player_type");
  ASSERT_EQ(messages.size(), 18u);
  // Parsed before the types because their derived figures need numbers that a player_type message
  // doesn't carry: the 0.085 in the kickable area and the power of 100 in the speed.
  Parse(Received("field-player.txt", "server_param")[0]);
  for (const std::string& m : messages) parser.Parse_PlayerTypes(m.c_str());
  // The 18 types overwrite records in the table of 50 and don't add to it.
  ASSERT_EQ(wm::playertypes.size(), 50u);

  // (id 1)(player_speed_max 1.05)(stamina_inc_max 42.1979)(player_decay 0.385333)
  // (inertia_moment 4.63333)(dash_power_rate 0.00646702)(player_size 0.3)
  // (kickable_margin 0.699956)(kick_rand 0.0999556)(extra_stamina 61.4646)
  // (effort_max 0.954141)(effort_min 0.554141)
  const PlayerType& t = wm::playertypes[1];
  EXPECT_EQ(t.type_id, 1.0f);
  EXPECT_FLOAT_EQ(t.stamina_inc_max, 42.1979f);
  EXPECT_FLOAT_EQ(t.player_decay, 0.385333f);
  EXPECT_FLOAT_EQ(t.inertia_moment, 4.63333f);
  EXPECT_FLOAT_EQ(t.dash_power_rate, 0.00646702f);
  EXPECT_FLOAT_EQ(t.player_size, 0.3f);
  EXPECT_FLOAT_EQ(t.kickable_margin, 0.699956f);
  EXPECT_FLOAT_EQ(t.kick_rand, 0.0999556f);
  EXPECT_FLOAT_EQ(t.extra_stamina, 61.4646f);
  EXPECT_FLOAT_EQ(t.effort_max, 0.954141f);
  EXPECT_FLOAT_EQ(t.effort_min, 0.554141f);
  EXPECT_FLOAT_EQ(t.kickable_area, 0.3f + 0.699956f + 0.085f);
  // 0.00646702 * 100 * 0.954141 / (1 - 0.385333): below the 1.05 read
  EXPECT_NEAR(t.player_speed_max, 1.003869f, 1e-5);
  EXPECT_EQ(wm::playertypes[17].type_id, 17.0f);
  EXPECT_FLOAT_EQ(wm::playertypes[0].player_speed_max, 1.0f);
  EXPECT_FLOAT_EQ(wm::playertypes[0].extra_stamina, 50.0f);
}

TEST_F(ServerParams, DefaultPlayerType) {
  PlayerType t;
  EXPECT_EQ(t.type_id, 0.0f);
  EXPECT_FLOAT_EQ(t.stamina_inc_max, 45.0f);
  EXPECT_FLOAT_EQ(t.extra_stamina, 50.0f);
  EXPECT_FLOAT_EQ(t.effort_max, 1.0f);
  EXPECT_FLOAT_EQ(t.effort_min, 0.6f);
  // The sum 0.3 + 0.7 + 0.085, the same kickable area as the server's own default.
  EXPECT_FLOAT_EQ(t.kickable_area, 1.085f);
  EXPECT_FLOAT_EQ(t.player_speed_max, 1.0f);
  EXPECT_EQ(wm::playertypes.size(), 50u);
}

struct TypeIdCase {
  const char* text;
  int filled;  // the record filled, or -1 when refused
  std::size_t size_after;
};

// An id beyond the table makes it grow to id + 1 records, so 60 gives 61, up to the limit of 64.
// The ids 64, -1 and one too large for a 32-bit int are refused and leave the size at 50.
TEST_F(ServerParams, PlayerTypeIdsAreRangeChecked) {
  const char* values =
      "(player_speed_max 1.2)(stamina_inc_max 40)(player_decay 0.5)(inertia_moment 4)"
      "(dash_power_rate 0.007)(player_size 0.3)(kickable_margin 0.6)(kick_rand 0.05)"
      "(extra_stamina 70)(effort_max 0.9)(effort_min 0.5))";
  const TypeIdCase cases[] = {
      {"(id 7)", 7, 50},   {"(id 60)", 60, 61},  {"(id 63)", 63, 64},
      {"(id 64)", -1, 50}, {"(id -1)", -1, 50},  {"(id 99999999999)", -1, 50},
  };
  for (const TypeIdCase& c : cases) {
    // Brings the table back to 50 records after a case that made it grow.
    SetUp();
    testing::internal::CaptureStdout();
    parser.Parse_PlayerTypes((std::string(c.text) + values).c_str());
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(wm::playertypes.size(), c.size_after) << c.text;
    if (c.filled < 0) {
      EXPECT_NE(console.find("refused (types 0 to 63)"), std::string::npos) << c.text;
      continue;
    }
    EXPECT_EQ(console, "") << c.text;
    const PlayerType& t = wm::playertypes[c.filled];
    EXPECT_EQ(t.type_id, static_cast<float>(c.filled)) << c.text;
    EXPECT_FLOAT_EQ(t.kickable_margin, 0.6f) << c.text;
    // The lower of the speed read and the speed reachable is kept: 0.007 * 100 * 0.9 / 0.5 = 1.26,
    // so the 1.2 read stands.
    EXPECT_FLOAT_EQ(t.player_speed_max, 1.2f) << c.text;  // below 0.007 * 100 * 0.9 / 0.5
    // Looks at the record before the one filled, so each accepted id in the table must be at least
    // 1.
    EXPECT_EQ(wm::playertypes[c.filled - 1].type_id, 0.0f) << c.text;  // defaults around it
    EXPECT_FLOAT_EQ(wm::playertypes[c.filled - 1].extra_stamina, 50.0f) << c.text;
  }
}

// Growing from 50 to 64 records must not move them, or pointers and references to a player type
// held elsewhere would dangle.
TEST_F(ServerParams, PlayerTypeRecordsStayInPlace) {
  std::vector<std::string> messages = Received("field-player.txt", "player_type");
  parser.Parse_PlayerTypes(messages[3].c_str());
  const PlayerType* first = &wm::playertypes[0];
  std::string id63 = messages[3];
  // Relies on the fourth message being the one for id 3. If the text were not found, replace would
  // throw std::out_of_range.
  id63.replace(id63.find("(id 3)"), 6, "(id 63)");
  parser.Parse_PlayerTypes(id63.c_str());
  EXPECT_EQ(wm::playertypes.size(), 64u);
  EXPECT_EQ(&wm::playertypes[0], first);
  EXPECT_FLOAT_EQ(wm::playertypes[63].stamina_inc_max, wm::playertypes[3].stamina_inc_max);
}

TEST_F(ServerParams, ShortPlayerTypeIsRefused) {
  testing::internal::CaptureStdout();
  parser.Parse_PlayerTypes("(id 5)(player_speed_max 1.2)(stamina_inc_max 40))");
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("player_type 5: message ends early, ignored"), std::string::npos);
  // Still the default 45 and not the 40 in the message: nothing is stored until all the values
  // have been read.
  EXPECT_FLOAT_EQ(wm::playertypes[5].stamina_inc_max, 45.0f);
  EXPECT_EQ(wm::playertypes[5].type_id, 0.0f);
}

TEST_F(ServerParams, ChangePlayerType) {
  std::vector<std::string> messages = Received("field-player.txt", "change_player_type");
  ASSERT_EQ(messages.size(), 1u);  // (change_player_type 2 1)
  parser.Parse_PlayerTypeChange(messages[0].c_str());
  EXPECT_EQ(wm::TeammatePlayerType(2), 1);

  struct Case { const char* text; bool console; };
  const Case cases[] = {
      {" 2)", false},   // no type: an opponent's change, ignored
      {" 2 )", false},
      {" 2", false},
      {" 0 3)", true},  {" 12 3)", true}, {" -1 3)", true},
      {" 2 50)", true},  // no such type
      {" 2 -1)", true},
  };
  // Number 2 was given type 1 above, so a case that wrongly took effect would show as another
  // type. Numbers outside 1 to 11 and types outside the table print a message, while a missing
  // type is passed over silently.
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    parser.Parse_PlayerTypeChange(c.text);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(!console.empty(), c.console) << c.text;
    EXPECT_EQ(wm::TeammatePlayerType(2), 1) << c.text;
  }
  // The highest number and the highest type accepted with 50 records; number 12 below is out of
  // range and reads as -1.
  parser.Parse_PlayerTypeChange(" 11 49)");
  EXPECT_EQ(wm::TeammatePlayerType(11), 49);
  EXPECT_EQ(wm::TeammatePlayerType(12), -1);
}

// A teammate's new type reaches his record; the own number reaches the agent's, whose
// kick areas follow.
TEST_F(ServerParams, ChangedTypeReachesThePlayerRecords) {
  // Saved here and put back at the end. The checks in between are all EXPECT, because a failing
  // ASSERT would return before the restoring lines.
  const int number = Agent::MyNumber;
  Agent::MyNumber = 7;
  // Figures unlike those of type 0, so that a copied type can be told from the old one.
  wm::playertypes[3].kickable_margin = 0.9f;
  wm::playertypes[3].kickable_area = 1.2f;
  wm::playertypes[3].player_speed_max = 1.3f;
  // SetUp doesn't touch the player records, so both start from type 0 explicitly. The kick area is
  // read after this, as changing the agent's own type also changes it.
  wm::MyTeam[1].ChangeType(0);
  wm::Self.ChangeType(0);
  const float reliable_before = ClientParam::reliable_kickarea;
  parser.Parse_PlayerTypeChange(" 2 3)");
  // MyTeam is indexed by number minus one, so number 2 is entry 1.
  EXPECT_EQ(wm::MyTeam[1].player_type, 3);
  EXPECT_FLOAT_EQ(wm::MyTeam[1].kickable_margin, 0.9f);
  EXPECT_FLOAT_EQ(wm::MyTeam[1].max_speed, 1.3f);
  EXPECT_EQ(wm::Self.player_type, 0);
  parser.Parse_PlayerTypeChange(" 7 3)");
  EXPECT_EQ(wm::Self.player_type, 3);
  // A change for the agent's own number goes to Self alone; the entry for number 7 in MyTeam keeps
  // its type.
  EXPECT_EQ(wm::MyTeam[6].player_type, 0);
  EXPECT_NE(ClientParam::reliable_kickarea, reliable_before);
  EXPECT_FLOAT_EQ(ClientParam::reliable_kickarea, 1.2f - 0.085f);
  wm::Self.ChangeType(0);
  wm::MyTeam[1].ChangeType(0);
  Agent::MyNumber = number;
}

TEST_F(ServerParams, CopyTypeOutsideTheTableKeepsTheType) {
  parser.Parse_PlayerTypes(Received("field-player.txt", "player_type")[3].c_str());
  PlayerType t;
  t.CopyType(3);
  EXPECT_EQ(t.type_id, 3.0f);
  // One past the last of the 50 records. This and -1 must leave the type copied before as it was,
  // without reading outside the table.
  t.CopyType(50);
  EXPECT_EQ(t.type_id, 3.0f);
  t.CopyType(-1);
  EXPECT_EQ(t.type_id, 3.0f);
}

}  // namespace
