/*
 * Exercises the run's text logs by writing through them and comparing the resulting files byte for
 * byte. Most cases follow one path: open a file in a temporary directory, switch levels on, set
 * player and cycle, log, close, read back. The close matters because lines wait in a buffer until
 * then or until enough has piled up. Other cases cover how option values become file names, which
 * levels the process-wide logs start with, and the console error line. Those work on static state
 * shared by the whole test process, so they put back values they changed.
 */
#include "runtime/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "decision/agent.h"
#include "perception/perceptron.h"
#include "runtime/clientparam.h"
#include "runtime/logunit.h"
#include "worldmodel/worldmodel.h"
#include "support/temp_dir.h"
#include "support/text_file.h"

namespace {

using testsupport::ReadFile;
using testsupport::Lines;

// GoogleTest builds a new fixture object for each test, so dir_ is constructed anew and short
// names such as "a" stay local to one test.
class Logs : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  const testsupport::TempDir dir_{"log"};
};

TEST_F(Logs, LinePrefixesAndLevels) {
  LogInfo log(10000000);
  ASSERT_TRUE(log.AssociateFile(Path("a").c_str()));
  log.SetLabel(5, "Positioning");
  log.SetLogOn(5);
  log.SetLogOn(0);
  log.LogAction(0, "before init %d", 1);  // player -1 until set
  log.SetPlayerNumber(7);
  log.SetCycle(120);
  log.LogAction(5, "x=%d", 3);
  log.LogAction(3, "level three is off");
  // Without a level argument the message goes to level 0, which is on here and has no label, so no
  // bracketed part follows the prefix.
  log.LogAction("level %s", "zero");
  // Levels run from 0 to 63; a call with 64 or -1 must be dropped without touching the level
  // table.
  log.LogAction(64, "outside");
  log.LogAction(-1, "outside");
  log.Close();
  EXPECT_EQ(ReadFile(Path("a")), "(p-1,t0)before init 1\n(p7,t120)[Positioning]x=3\n(p7,t120)level zero\n");
}

TEST_F(Logs, CycleWindowAndSuspension) {
  struct Case { int cycle; bool written; };
  // Both edges of the window are tried: cycles 0 to 11999 are written, -1 and 12000 are not.
  const Case cases[] = {{-1, false}, {0, true}, {11999, true}, {12000, false}, {50000, false}};
  LogInfo log(10000000);
  ASSERT_TRUE(log.AssociateFile(Path("w").c_str()));
  log.SetLogOn(1);
  std::string expected;
  for (const Case& c : cases) {
    log.SetCycle(c.cycle);
    EXPECT_EQ(log.CanLog(1), c.written) << c.cycle;
    log.LogAction(1, "c");
    if (c.written) expected += "(p-1,t" + std::to_string(c.cycle) + ")c\n";
  }
  // The last case left the cycle at 50000, where nothing is written anyway. Going back into the
  // window makes suspension the only reason for the missing line.
  log.SetCycle(10);
  log.SetSuspended(true);
  log.LogAction(1, "stopped clock");
  log.SetSuspended(false);
  log.LogAction(1, "runs");
  expected += "(p-1,t10)runs\n";
  log.Close();
  log.LogAction(1, "after close");
  EXPECT_EQ(ReadFile(Path("w")), expected);
}

TEST_F(Logs, LevelSwitching) {
  LogInfo log(10000000);
  ASSERT_TRUE(log.AssociateFile(Path("s").c_str()));
  EXPECT_FALSE(log.CanLog(2));  // all off at construction
  log.SetLogOn(2);
  EXPECT_TRUE(log.CanLog(2));
  log.SetLogOff(2);
  EXPECT_FALSE(log.CanLog(2));
  log.SetLogOn(63);
  EXPECT_TRUE(log.CanLog(63));
  log.SetLogOn(64);  // ignored
  log.SetLogOn(-1);
  EXPECT_FALSE(log.CanLog(64));

  // A level may be switched on before a file is attached, but CanLog needs both.
  LogInfo closed(10000000);
  closed.SetLogOn(2);
  EXPECT_FALSE(closed.CanLog(2));  // no file, no lines
  closed.LogAction(2, "nowhere");
}

TEST_F(Logs, LabelsAndNamesAreBounded) {
  LogInfo log(10000000);
  // A label keeps 15 characters, which ends this one right after "Kick".
  log.SetLabel(41, "OPP Goalie Kick Analyser");
  EXPECT_STREQ(log.Label(41), "OPP Goalie Kick");
  log.SetLabel(64, "x");
  log.SetLabel(-1, "x");
  log.SetLabel(3, nullptr);
  EXPECT_STREQ(log.Label(3), "");
  // An index out of range gives an empty string, not null, so callers can print the result
  // directly.
  EXPECT_STREQ(log.Label(99), "");

  std::string long_name = Path(std::string(120, 'n'));
  EXPECT_FALSE(log.AssociateFile(long_name.c_str()));
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(log.AssociateFile(Path("no/such/dir/file").c_str()));
  EXPECT_FALSE(log.IsOpen());
  // The two refused names must leave the log closed and still usable, otherwise this open would
  // fail.
  ASSERT_TRUE(log.AssociateFile(Path("ok").c_str()));
  EXPECT_FALSE(log.AssociateFile(Path("second").c_str()));  // one file per log
  EXPECT_STREQ(log.FileName(), Path("ok").c_str());
}

TEST_F(Logs, LongMessagesAreCut) {
  LogInfo log(10000000);
  ASSERT_TRUE(log.AssociateFile(Path("long").c_str()));
  log.SetLogOn(0);
  std::string big(20000, 'm');
  // LogAction formats into a bounded message, so the text stops at kMessageCapacity - 1
  // characters, prefix not counted. LogCore takes finished text and writes all 50000 characters.
  // Both lines still end in a newline, hence exactly two lines.
  log.LogAction(0, "%s", big.c_str());
  log.LogCore(0, std::string(50000, 'k').c_str());  // larger than the whole buffer
  log.Close();
  std::vector<std::string> lines = Lines(ReadFile(Path("long")));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "(p-1,t0)" + std::string(LogInfo::kMessageCapacity - 1, 'm'));
  EXPECT_EQ(lines[1], "(p-1,t0)" + std::string(50000, 'k'));
}

TEST_F(Logs, BufferedLinesReachTheFileWhole) {
  LogInfo log(10000000);
  ASSERT_TRUE(log.AssociateFile(Path("buf").c_str()));
  log.SetLogOn(0);
  // The prefix "(p-1,t0)" has 8 characters; with 91 of body and the newline a line is 100 bytes.
  // So 100 lines make 10000 bytes and 1000 lines make 100000, the upper bound used below.
  const std::string body(91, 'b');
  for (int i = 0; i < 100; ++i) log.LogAction(0, "%s", body.c_str());
  EXPECT_EQ(ReadFile(Path("buf")), "");  // 10 KB stay buffered
  for (int i = 100; i < 1000; ++i) log.LogAction(0, "%s", body.c_str());
  std::string partial = ReadFile(Path("buf"));
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LE(partial.size(), 1000u * 100u);
  EXPECT_EQ(partial.back(), '\n');  // written out in whole lines
  log.Close();
  std::vector<std::string> lines = Lines(ReadFile(Path("buf")));
  ASSERT_EQ(lines.size(), 1000u);
  for (const std::string& line : lines) ASSERT_EQ(line, "(p-1,t0)" + body);
}

TEST_F(Logs, LineWithoutPrefixForData) {
  LogData log(10000000);
  ASSERT_TRUE(log.AssociateFile(Path("data").c_str()));
  log.SetLabel(0, "Init");
  log.SetLogOn(0);
  log.LogAction(0, "plain %d", 5);
  log.Close();
  EXPECT_EQ(ReadFile(Path("data")), "plain 5\n");
}

// Three threads write the locked log at once: every line arrives whole.
TEST_F(Logs, LockedLogKeepsLinesWhole) {
  LogInfo log(10000000);
  ASSERT_TRUE(log.AssociateFile(Path("mat").c_str()));
  // The lock is set up before the first thread starts, since the threads share this one log.
  log.Init_Mutex_Guard();
  log.SetLabel(1, "Info");
  log.SetLogOn(1);
  log.SetPlayerNumber(1);
  const int kLines = 3000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&log, t] {
      // Letter and length differ by thread (50 a, 70 b, 90 c), so a line mixed from two threads
      // cannot match its expected padding.
      const std::string pad(50 + 20 * t, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) {
        // The cycle belongs to the shared log, and another thread may change it before the next
        // call. That is why the cycle is parsed below but not compared with i.
        log.SetCycle(i);
        log.LogAction(1, "thread %d line %d %s", t, i, pad.c_str());
      }
    });
  }
  for (std::thread& th : threads) th.join();
  log.Close();
  std::vector<std::string> lines = Lines(ReadFile(Path("mat")));
  ASSERT_EQ(lines.size(), 3u * kLines);
  int per_thread[3] = {0, 0, 0};
  for (const std::string& line : lines) {
    int cycle = -1, t = -1, i = -1, consumed = 0;
    // %n stores how many characters were read and does not add to the return value, so a full
    // match gives 3.
    ASSERT_EQ(std::sscanf(line.c_str(), "(p1,t%d)[Info]thread %d line %d %n", &cycle, &t, &i,
                          &consumed), 3) << line;
    // t indexes per_thread below, so a bad value has to end the test here.
    ASSERT_TRUE(t >= 0 && t < 3) << line;
    EXPECT_EQ(line.substr(static_cast<std::size_t>(consumed)),
              std::string(50 + 20 * t, static_cast<char>('a' + t))) << line;
    ++per_thread[t];
  }
  for (int count : per_thread) EXPECT_EQ(count, kLines);
}

struct NameCase {
  const char* logdir;
  bool offclient;
  const char* log;
  const char* rec;
  const char* mat;
};

TEST(LogFileNames, FromTheOptions) {
  // A slash is added only when the directory is not empty and does not already end in a slash or
  // backslash. With offclient the time stamp goes, and the log and rec names gain "_off" while the
  // mat name does not.
  const NameCase cases[] = {
      {"logfiles\\", false, "logfiles\\202403051407-Alpha_log_7",
       "logfiles\\202403051407-Alpha_rec_7", "logfiles\\202403051407-Alpha_mat_7"},
      {"x", false, "x/202403051407-Alpha_log_7", "x/202403051407-Alpha_rec_7",
       "x/202403051407-Alpha_mat_7"},
      {"x/", false, "x/202403051407-Alpha_log_7", "x/202403051407-Alpha_rec_7",
       "x/202403051407-Alpha_mat_7"},
      {"", false, "202403051407-Alpha_log_7", "202403051407-Alpha_rec_7",
       "202403051407-Alpha_mat_7"},
      {"x", true, "x/Alpha_off_log_7", "x/Alpha_off_rec_7", "x/Alpha_mat_7"},
  };
  // tm_year counts from 1900 and tm_mon from 0, so these fields mean 5 March 2024, 14:07, written
  // as 202403051407.
  std::tm start{};
  start.tm_year = 2024 - 1900;
  start.tm_mon = 2;
  start.tm_mday = 5;
  start.tm_hour = 14;
  start.tm_min = 7;
  char saved_dir[100];
  std::memcpy(saved_dir, ClientParam::logdir, sizeof saved_dir);
  std::snprintf(Perceptron::MyTeamName, sizeof Perceptron::MyTeamName, "Alpha");
  ClientParam::Number = 7;
  for (const NameCase& c : cases) {
    std::snprintf(ClientParam::logdir, sizeof ClientParam::logdir, "%s", c.logdir);
    ClientParam::do_offclient = c.offclient;
    ClientParam::MakeLogFileNames(start);
    EXPECT_STREQ(ClientParam::logfile, c.log) << c.logdir;
    EXPECT_STREQ(ClientParam::recfile, c.rec) << c.logdir;
    EXPECT_STREQ(ClientParam::matfile, c.mat) << c.logdir;
    EXPECT_STREQ(ClientParam::veskfile, "pasvesk_7") << c.logdir;
  }

  // Names that would pass 99 characters are not cut into other names: they stay empty.
  std::snprintf(ClientParam::logdir, sizeof ClientParam::logdir, "%s/", std::string(85, 'd').c_str());
  ClientParam::do_offclient = false;
  testing::internal::CaptureStdout();
  ClientParam::MakeLogFileNames(start);
  std::string console = testing::internal::GetCapturedStdout();
  // The directory takes 86 characters and "202403051407-Alpha_log_7" another 24, so the name would
  // need 110. veskfile has no directory part and is still filled in.
  EXPECT_STREQ(ClientParam::logfile, "");
  EXPECT_STREQ(ClientParam::matfile, "");
  EXPECT_STREQ(ClientParam::veskfile, "pasvesk_7");
  EXPECT_NE(console.find("log file name longer than 99 characters"), std::string::npos);

  std::memcpy(ClientParam::logdir, saved_dir, sizeof saved_dir);
  ClientParam::Number = -1;
  Perceptron::MyTeamName[0] = '\0';
}

// The process-wide logs as the options open them.
TEST_F(Logs, InitLogOpensWhatTheOptionsAsk) {
  ClientParam::do_log = true;
  ClientParam::do_rec = true;
  ClientParam::do_mat = true;
  std::snprintf(ClientParam::logfile, sizeof ClientParam::logfile, "%s", Path("d_log_7").c_str());
  std::snprintf(ClientParam::recfile, sizeof ClientParam::recfile, "%s", Path("d_rec_7").c_str());
  std::snprintf(ClientParam::matfile, sizeof ClientParam::matfile, "%s", Path("d_mat_7").c_str());
  Log::InitLog();
  for (LogInfo* log : {&Log::rec, &Log::recmsg, &Log::logmat}) {
    log->SetPlayerNumber(7);
    log->SetCycle(120);
    // Trying all 64 levels makes the files show exactly which ones InitLog switched on: level 5
    // alone in d_log_7, none in d_rec_7, 0 to 5 in d_mat_7.
    for (int level = 0; level < 64; ++level) log->LogAction(level, "level %d", level);
  }
  Log::rec.Close();
  Log::recmsg.Close();
  Log::logmat.Close();
  EXPECT_EQ(ReadFile(Path("d_log_7")), "(p7,t120)[Positioning]level 5\n");
  EXPECT_STREQ(Log::rec.Label(41), "OPP Goalie Kick");
  EXPECT_STREQ(Log::rec.Label(25), "");
  EXPECT_STREQ(Log::rec.Label(0), "");
  EXPECT_EQ(ReadFile(Path("d_rec_7")), "");
  EXPECT_EQ(ReadFile(Path("d_mat_7")),
            "(p7,t120)[Init]level 0\n(p7,t120)[Info]level 1\n(p7,t120)[Upda]level 2\n"
            "(p7,t120)[Exec]level 3\n(p7,t120)[Assi]level 4\n(p7,t120)[Watch]level 5\n");
  ClientParam::do_log = ClientParam::do_rec = ClientParam::do_mat = false;
}

TEST(ConsoleLine, TeamPlayerAndCycle) {
  std::snprintf(Perceptron::MyTeamName, sizeof Perceptron::MyTeamName, "Alpha");
  Agent::MyNumber = 7;
  wm::SetCurrentCycle(42);
  testing::internal::CaptureStdout();
  my_error("Miss %d cycles?", 2);
  // The message part is cut to 999 characters; the prefix and the final newline are still printed
  // whole.
  my_error("%s", std::string(2000, 'z').c_str());
  enable_my_error = 0;
  my_error("silent");
  enable_my_error = 1;
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Alpha (player 7,time 42): Miss 2 cycles?\n"
                 "Alpha (player 7,time 42): " + std::string(999, 'z') + "\n");
  Perceptron::MyTeamName[0] = '\0';
  Agent::MyNumber = 0;
  wm::SetCurrentCycle(0);
}

}  // namespace
