/*
 * Checks how option variables get their values from option files, the command line and an override
 * file, all through one table of rows. The options are process-wide globals, so the fixture copies
 * the bytes behind the table once, before a test changes them, and writes that copy back after
 * each test. Tests go in either through Run, which takes the whole path of GetOptions with the
 * derived values at its end, or through a bare OurParamReader, which shows what one file or line
 * does by itself.
 */
#include "runtime/clientparam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "perception/perceptron.h"
#include "runtime/paramreaderutil.h"
#include "support/temp_dir.h"
#include "worldmodel/worldmodel.h"

namespace {

// Gives the number of bytes to save and restore for a row's variable. Strings take the whole
// capacity of the row rather than the current length, so leftovers behind the terminator are put
// back too; types not listed are handled as a bool.
std::size_t target_size(const option_t& row) {
  switch (row.type) {
    case OPTION_INT: return sizeof(int);
    case OPTION_FLOAT: return sizeof(float);
    case OPTION_DOUBLE: return sizeof(double);
    case OPTION_STRING: return row.capacity;
    default: return sizeof(bool);
  }
}

// Every option variable as it was before the first test, put back after each one.
class Options : public ::testing::Test {
 protected:
  // The copy is a function-local static filled by a lambda, so it is taken on the first call only
  // and later calls return the same bytes. Its entries follow the order of the table, which
  // TearDown relies on.
  static std::vector<std::vector<char>>& defaults() {
    static std::vector<std::vector<char>> saved = [] {
      std::vector<std::vector<char>> out;
      // A row with an empty name ends the table; there is no separate count.
      for (const option_t* row = ClientParam::OptionTable(); row->name[0]; ++row) {
        const char* p = static_cast<const char*>(row->target);
        out.emplace_back(p, p + target_size(*row));
      }
      return out;
    }();
    return saved;
  }

  void SetUp() override {
    // Must come before SetOverride: the modify_formation_file path is itself an option, and the
    // copy would otherwise hold the temporary path instead of the default.
    defaults();
    // Keep the override file of the working directory out of the way.
    SetOverride(Path("none.conf"));
  }

  void TearDown() override {
    std::size_t i = 0;
    // The index runs in step with the table, so entry i belongs to row i. Variables that no row
    // points to are not put back. A variable shared by two rows is simply written twice with the
    // same bytes.
    for (const option_t* row = ClientParam::OptionTable(); row->name[0]; ++row, ++i) {
      std::memcpy(row->target, defaults()[i].data(), defaults()[i].size());
    }
  }

  std::string Path(const std::string& name) const { return dir_.Path(name); }
  std::string Write(const std::string& name, const std::string& text) const { return dir_.Write(name, text); }

  // snprintf cuts a path that does not fit the array and still terminates it.
  static void SetOverride(const std::string& path) {
    std::snprintf(ClientParam::modify_formation_file, sizeof ClientParam::modify_formation_file,
                  "%s", path.c_str());
  }

  // The command line: argument 0 is the program.
  static void Run(std::vector<std::string> args) {
    // The program name goes in before the pointers are collected, since inserting moves the
    // strings. The pointers borrow from args, which lives until GetOptions has returned.
    args.insert(args.begin(), "player");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    GetOptions(static_cast<int>(argv.size()), argv.data());
  }

  // A reader that knows the same rows but runs neither the override file nor the derived values,
  // for tests of a single file or line.
  static OurParamReader Reader() {
    OurParamReader reader;
    reader.AddItems(ClientParam::OptionTable());
    return reader;
  }

  // Google Test builds a new fixture object for each test, so each one gets its own directory
  // object.
  const testsupport::TempDir dir_{"clientparam"};
};

TEST_F(Options, TableHoldsTheKeysInOrder) {
  std::vector<std::string> expected = {
      "do_offclient", "do_log", "do_rec", "do_mat", "do_vesk_all", "do_vesk_pass_only",
      "off_client_num", "off_client_start_cycle", "host", "port", "log_dir", "pas_file",
      "fm_offense_weight_file", "fm_defense_weight_file", "cb_weight_file",
      "offsen_weight_file", "df_sensitivity_weight_file", "mark_weight_file",
      "block_weight_file", "crazy_file", "kick_oa_weightfile_a", "kick_oa_weightfile_b",
      "kick_oa_weightfile_c", "kick_oa_weightfile_d", "deviation_weight_file",
      "df_formation_priority_file", "df_press_priority_file", "player_type_file",
      "formation_file", "reconnect", "Team_Name", "team_name", "goalie", "UNum",
      "modify_formation_file", "parse_opp_playertype", "killtheirgoliekick"};
  for (int i = 1; i <= 17; ++i) expected.push_back("Player_Type_" + std::to_string(i));
  for (const char* name : {"Player_Type_Exchange", "Player_Map", "Exchange_Formation", "Exchange_Map"})
    expected.push_back(name);
  for (int i = 1; i <= 11; ++i) {
    for (const char* what : {"attackness", "leftness", "aggressiveness", "creativeness"})
      expected.push_back("player_" + std::to_string(i) + "_" + what);
  }
  expected.push_back("goalie_number");
  expected.push_back("shoot_avoidgoalie");
  // 37 names, 17 player types, 4 more names, 11 x 4 player values and the last 2 make 104. This
  // checks the list above before the table is held against it.
  ASSERT_EQ(expected.size(), 104u);

  std::vector<std::string> names;
  for (const option_t* row = ClientParam::OptionTable(); row->name[0]; ++row) {
    names.push_back(row->name);
    EXPECT_NE(row->target, nullptr) << row->name;
  }
  EXPECT_EQ(names, expected);

  OurParamReader reader = Reader();
  // Capacities include the terminator: 20 bytes hold a host of at most 19 characters.
  EXPECT_EQ(reader.Find("host")->capacity, 20u);
  EXPECT_EQ(reader.Find("team_name")->capacity, 30u);
  // Both spellings write one variable, so the one read later decides.
  EXPECT_EQ(reader.Find("Team_Name")->target, reader.Find("team_name")->target);
  EXPECT_EQ(reader.Find("formation_file")->capacity, 100u);
}

TEST_F(Options, DefaultsAsCompiled) {
  EXPECT_STREQ(ClientParam::logdir, "logfiles\\");
  // Only the end of the path is compared, because SetUp has put the temporary directory in front
  // of the name.
  EXPECT_STREQ(ClientParam::modify_formation_file + std::strlen(ClientParam::modify_formation_file) -
                   std::strlen("none.conf"),
               "none.conf");
  EXPECT_EQ(ClientParam::port, 6000);
  EXPECT_EQ(ClientParam::Number, -1);
  EXPECT_EQ(FieldParam::FP_goalie_number, 1);
  EXPECT_TRUE(ClientParam::KillTheirGoalieKick);
  EXPECT_TRUE(ClientParam::IsExchange_Formation);
  EXPECT_STREQ(ClientParam::crazy_file, "becrazy.conf");
  EXPECT_FLOAT_EQ(ClientParam::division, 7.5f);
}

// Files named by -file are read first, in order; the rest of the command line next;
// the override file last.
TEST_F(Options, PrecedenceFilesCommandLineOverride) {
  std::string a = Write("a.conf", "port 7000\nteam_name FromA\nhost 10.0.0.1\ndo_log on\nUNum 4\n");
  std::string b = Write("b.conf", "team_name FromB\nformation_file b.fm\n");
  std::string over = Write("over.conf", "formation_file over.fm\nUNum 9\n");
  SetOverride(over);
  // -port stands before -file here and still wins over the 7000 in a.conf, so the source decides
  // and not the position. UNum passes through all three stages: 4 from the file, 5 from the
  // command line, 9 from the override.
  Run({"-port", "6001", "-file", a, "-UNum", "5", "-file", b});
  EXPECT_EQ(ClientParam::port, 6001);                  // command line beats the file
  EXPECT_STREQ(Perceptron::MyTeamName, "FromB");        // the later file wins
  EXPECT_STREQ(ClientParam::host, "10.0.0.1");
  EXPECT_TRUE(ClientParam::do_log);
  EXPECT_STREQ(ClientParam::formation_file, "over.fm");  // the override beats all
  EXPECT_EQ(ClientParam::Number, 9);
  EXPECT_EQ(Perceptron::MyTeamNameLen, 5);
}

TEST_F(Options, MissingFilesAreSkipped) {
  // The override path from SetUp names no existing file either, so both kinds of file are missing
  // in this run.
  Run({"-file", Path("absent.conf"), "-port", "6100"});
  EXPECT_EQ(ClientParam::port, 6100);
}

// The port shows whether the parser took the right number of words for the switch: if it swallowed
// "-port" as a value, the port would stay 6000.
struct OnOffCase {
  std::vector<std::string> args;
  bool do_log;
  int port;
};

TEST_F(Options, OnOffOnTheCommandLine) {
  const OnOffCase cases[] = {
      {{"-do_log"}, true, 6000},                  // alone at the end: on
      {{"-do_log", "-port", "6001"}, true, 6001},  // next begins with '-': on, next read
      {{"-do_log", "on", "-port", "6002"}, true, 6002},
      {{"-do_log", "yes", "-port", "6003"}, false, 6003},  // only the exact word on
      {{"-do_log", "1"}, false, 6000},
      {{"-do_log", "off"}, false, 6000},
      {{"-do_log", "ON"}, false, 6000},
  };
  for (const OnOffCase& c : cases) {
    // Starts from the opposite value, so a run that leaves the switch untouched fails.
    ClientParam::do_log = !c.do_log;
    ClientParam::port = 6000;
    Run(c.args);
    // The modulo keeps the index in range for rows with a single argument: 1 % 1 is 0, otherwise
    // the second word is shown.
    EXPECT_EQ(ClientParam::do_log, c.do_log) << c.args[1 % c.args.size()];
    EXPECT_EQ(ClientParam::port, c.port) << c.args.size();
  }
}

struct FileBoolCase {
  const char* line;
  bool on;
};

// A file accepts more than the command line: 1 and yes also mean on. A key without a value turns
// the switch off here, while on the command line it turns it on.
TEST_F(Options, OnOffInAFile) {
  const FileBoolCase cases[] = {
      {"do_log:1", true},  {"do_log yes", true},   {"do_log on", true},
      {"do_log 1\r", true}, {"do_log: on", true},  {"do_log off", false},
      {"do_log 0", false}, {"do_log", false},      {"do_log true", false},
      {"do_log \"on\"", true},
  };
  for (const FileBoolCase& c : cases) {
    ClientParam::do_log = !c.on;
    OurParamReader reader = Reader();
    reader.GetOptions(Write("bool.conf", std::string(c.line) + "\n").c_str());
    EXPECT_EQ(ClientParam::do_log, c.on) << c.line;
  }
}

TEST_F(Options, CommandLineValues) {
  Run({"-port"});  // no value after it: nothing changes
  EXPECT_EQ(ClientParam::port, 6000);

  Run({"-zzz", "5", "-port", "6100", "", "-", "-UNum", "3"});  // unknown ones skipped
  EXPECT_EQ(ClientParam::port, 6100);
  EXPECT_EQ(ClientParam::Number, 3);

  // The -1 is taken as the value of -reconnect although it begins with '-'; only on/off options
  // treat such a word as the next option.
  Run({"-port", "abc", "-shoot_avoidgoalie", "0.25", "-reconnect", "-1"});
  EXPECT_EQ(ClientParam::port, 0);  // no digits read as 0 on the command line
  EXPECT_FLOAT_EQ(ClientParam::shoot_avoidgoalie, 0.25f);
  EXPECT_EQ(ClientParam::IP_reconnect, -1);

  Run({"-port", "99999999999"});  // beyond int: saturates
  EXPECT_EQ(ClientParam::port, 2147483647);

  Run({"-team_name", "Two Words", "-player_3_leftness", "0.75"});
  EXPECT_STREQ(Perceptron::MyTeamName, "Two Words");  // a command-line string is copied whole
  // Player numbers in the keys start at 1 and the arrays at 0, so player 3 is index 2.
  EXPECT_FLOAT_EQ(FieldParam::FP_leftness[2], 0.75f);
}

TEST_F(Options, StringsTooLongAreRefused) {
  testing::internal::CaptureStdout();
  // 21 characters against 19 and 30 against 29. A value too long is dropped whole, not cut, and
  // the variable keeps what it had.
  Run({"-host", "123456789.123456789.1", "-team_name", std::string(30, 'T')});
  std::string console = testing::internal::GetCapturedStdout();
  EXPECT_STREQ(ClientParam::host, "127.0.0.1");
  EXPECT_STREQ(Perceptron::MyTeamName, "");
  EXPECT_NE(console.find("option host: value longer than 19 characters ignored"), std::string::npos);
  EXPECT_NE(console.find("option team_name: value longer than 29 characters ignored"),
            std::string::npos);

  Run({"-host", "1234567890123456789", "-team_name", std::string(29, 'T')});  // just fit
  EXPECT_STREQ(ClientParam::host, "1234567890123456789");
  EXPECT_EQ(std::strlen(Perceptron::MyTeamName), 29u);

  testing::internal::CaptureStdout();
  OurParamReader reader = Reader();
  // 100 characters need 101 bytes with the terminator, one more than the capacity. The output is
  // captured only to keep the console quiet.
  reader.ParseItem(("formation_file " + std::string(100, 'f')).c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(ClientParam::formation_file, "");
}

TEST_F(Options, FileLines) {
  std::string text =
      "# a comment: port 1\n"
      "\n"
      "\r\n"
      "   port 6300\n"
      "Team_Name \"Two Words\"\n"
      "team_name:Later\n"
      "UNum abc\n"
      "formation_file : data/f.conf\r\n"
      "player_11_creativeness: 0.5\n"
      "unknown_key 5\n"
      "#" + std::string(300, 'x') + " port 1\n"
      "crazy_file " + std::string(1500, 'c') + "\n"
      "log_dir logs/\n";
  OurParamReader reader = Reader();
  testing::internal::CaptureStdout();
  reader.GetOptions(Write("lines.conf", text).c_str());
  std::string console = testing::internal::GetCapturedStdout();
  // Three lines mention a port, but two are comments. The second of them is over 300 characters
  // long, so its tail must not be taken for a line of its own.
  EXPECT_EQ(ClientParam::port, 6300);
  EXPECT_STREQ(Perceptron::MyTeamName, "Later");  // two keys, the later wins
  EXPECT_EQ(ClientParam::Number, -1);             // no number: unchanged in a file
  EXPECT_STREQ(ClientParam::formation_file, "data/f.conf");
  EXPECT_FLOAT_EQ(FieldParam::FP_creativeness[10], 0.5f);
  EXPECT_STREQ(ClientParam::crazy_file, "becrazy.conf");  // line too long: refused whole
  EXPECT_STREQ(ClientParam::logdir, "logs/");             // and the next line read
  // Comments and blank lines count: crazy_file stands on the twelfth line of the text.
  EXPECT_NE(console.find("line 12 longer than"), std::string::npos) << console;

  // In the first file the later team_name hid this result, so the quoted name is read again alone.
  reader.GetOptions(Write("quoted.conf", "Team_Name \"Two Words\"\n").c_str());
  EXPECT_STREQ(Perceptron::MyTeamName, "Two");  // in a file a string is one word
}

TEST_F(Options, ReadStringWords) {
  // rest is where the read pointer must stand afterwards, since ReadString moves it past what it
  // has consumed.
  struct Case { const char* text; const char* word; int result; const char* rest; };
  const Case cases[] = {
      {"  \"logs\")(next", "logs", SCAN_FOUND, "\")(next"},
      {"\"\")", "", SCAN_NONE, ")"},
      {")", "", SCAN_NONE, ")"},
      {"", "", SCAN_NONE, ""},
      {"abc def", "abc", SCAN_FOUND, " def"},
      {"abcdefgh)", "abcd", SCAN_TRUNCATED, ")"},
  };
  for (const Case& c : cases) {
    // Room for four characters and the terminator: "logs" just fits, while "abcdefgh" gives "abcd"
    // and SCAN_TRUNCATED. The pointer still passes the whole long word, so the caller goes on at
    // the ")".
    char out[5];
    const char* p = c.text;
    EXPECT_EQ(OurParamReader::ReadString(p, out, sizeof out), c.result) << c.text;
    EXPECT_STREQ(out, c.word) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
}

struct NumberCase {
  std::vector<std::string> args;
  int number;
  bool goalie;
};

// A reconnect number of 3 replaces UNum, 0 does not. With the replay on, off_client_num beats both
// unless it is -1, so 5, 3 and 4 give 4. The goalie flag is set by -goalie or when the resulting
// number equals goalie_number.
TEST_F(Options, DerivedNumberAndGoalie) {
  const NumberCase cases[] = {
      {{"-UNum", "5"}, 5, false},
      {{}, -1, false},  // goalie_number 1 is not -1
      {{"-UNum", "1"}, 1, true},
      {{"-UNum", "7", "-goalie_number", "7"}, 7, true},
      {{"-UNum", "3", "-goalie"}, 3, true},
      {{"-UNum", "5", "-reconnect", "3"}, 3, false},
      {{"-UNum", "5", "-reconnect", "0"}, 5, false},
      {{"-UNum", "5", "-reconnect", "3", "-do_offclient", "-off_client_num", "4"}, 4, false},
      {{"-UNum", "5", "-reconnect", "3", "-do_offclient", "-off_client_num", "-1"}, 3, false},
      {{"-UNum", "5", "-off_client_num", "4"}, 5, false},  // replay off
  };
  for (const NumberCase& c : cases) {
    // Puts the defaults back between rows by hand, since the fixture does so only between tests;
    // otherwise a -goalie or -reconnect would carry over into the next row.
    TearDown();
    SetUp();
    Run(c.args);
    EXPECT_EQ(ClientParam::Number, c.number) << c.args.size();
    EXPECT_EQ(ClientParam::goalie, c.goalie) << c.args.size();
  }
}

TEST_F(Options, DerivedFromServerDefaults) {
  Run({"-team_name", "Alpha", "-UNum", "7"});
  EXPECT_STREQ(ClientParam::appname, "Alpha-No.7");
  EXPECT_FLOAT_EQ(ClientParam::turnball_radius_threshold, 0.505f);
  EXPECT_NEAR(ClientParam::safecatch_width, std::sqrt(1.75), 1e-6);
  // The pitch diagonal from the pitch size (about 125.096, not the rounded 125.1), which
  // the pitch's own start-up keeps.
  EXPECT_NEAR(wm::PitchInfo.diagonal, 125.0960f, 1e-3);
  // The tolerance of 0.001 tells the computed diagonal from the rounded 125.1, which is 0.004
  // away.
  wm::PitchInfo.Initialize(false);
  EXPECT_NEAR(wm::PitchInfo.diagonal, 125.0960f, 1e-3);
  // The log names carry the team and the number.
  std::string log = ClientParam::logfile;
  // rfind with position 0 looks at the start only, so this is a prefix test. The part between
  // prefix and ending is left unchecked.
  EXPECT_EQ(log.rfind("logfiles\\", 0), 0u) << log;
  // The expected ending "-Alpha_log_7" is 12 characters long; another team name or number needs
  // another length here.
  EXPECT_EQ(log.substr(log.size() - 12), "-Alpha_log_7") << log;
}

}  // namespace
