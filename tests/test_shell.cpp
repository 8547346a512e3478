// The quoting of words for the shell commands the tests run: the quoted text itself, and
// what the shell makes of a command line of quoted words when it runs a program from a
// folder whose name holds a space and a single quote.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/text_file.h"

namespace {

using testsupport::ShellQuoted;

struct Case {
  const char* name;
  std::string text;
  std::string quoted;
};

const Case kCases[] = {
    {"plain path", "/work/main/build/tools/mkkicktables", "'/work/main/build/tools/mkkicktables'"},
    {"path with a space", "/work/wt space/main", "'/work/wt space/main'"},
    {"path with a single quote", "/tmp/it's/here", "'/tmp/it'\\''s/here'"},
    {"quote at each end", "'x'", "''\\''x'\\'''"},
    {"characters the shell would expand", "$HOME/*.txt `id` \"a\" \\n", "'$HOME/*.txt `id` \"a\" \\n'"},
    {"empty string", "", "''"},
};

TEST(ShellQuoted, WritesTheTextAsOneSingleQuotedWord) {
  for (const Case& c : kCases) EXPECT_EQ(ShellQuoted(c.text), c.quoted) << c.name;
}

// A script in a folder named with a space and a quote prints each argument it gets
// between bars, into a file so named as well: every text reaches it as one argument,
// unchanged.
TEST(ShellQuoted, ShellHandsEachQuotedTextToTheProgramUnchanged) {
  const testsupport::TempDir dir("shellquote");
  ASSERT_TRUE(std::filesystem::create_directory(dir.Path("tool's dir")));
  const std::string script =
      dir.Write("tool's dir/print args", "#!/bin/sh\nfor a in \"$@\"; do printf '|%s' \"$a\"; done\necho '|'\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  std::vector<std::string> words = {script};
  std::string expected;
  for (const Case& c : kCases) {
    words.push_back(c.text);
    expected += "|" + c.text;
  }
  const std::string out = dir.Path("the script's output");
  const std::string command = testsupport::ShellCommand(words) + " > " + ShellQuoted(out);
  ASSERT_EQ(testsupport::ExitStatus(std::system(command.c_str())), 0) << command;
  EXPECT_EQ(testsupport::ReadFile(out), expected + "|\n");
}

// What a command's end gives as its exit status: a program's own, the shell's 127 for a
// program it does not find (in a folder with a space, as where an unquoted path is cut),
// and none for a command that a signal ended.
TEST(ShellExitStatus, TellsTheProgramsOwnStatusFromTheShellsAndFromASignal) {
  const testsupport::TempDir dir("shellquote");
  const struct {
    const char* name;
    std::string command;
    int status;
  } cases[] = {
      {"success", "true", 0},
      {"a program's failure", "exit 3", 3},
      {"a program the shell does not find", ShellQuoted(dir.Path("no such tool")), 127},
      {"ended by a signal", "kill -9 $$", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(testsupport::ExitStatus(std::system(c.command.c_str())), c.status) << c.name;
  EXPECT_TRUE(testsupport::HasProgram("sh"));
  EXPECT_FALSE(testsupport::HasProgram(dir.Path("no such tool")));
}

}  // namespace
