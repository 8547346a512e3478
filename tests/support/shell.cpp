/*
 * Builds quoted command lines and runs them through std::system, turning its wait status into a
 * plain exit status.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdlib>

namespace testsupport {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string ShellCommand(const std::vector<std::string>& words) {
  std::string command;
  for (const std::string& word : words) {
    // A quoted word has at least its two quotes, so an empty first argument still gets a space
    // after it.
    if (!command.empty()) command += ' ';
    command += ShellQuoted(word);
  }
  return command;
}

int ExitStatus(int wait_status) {
  // -1 is std::system's own failure, not a wait status, so it is ruled out before the macros.
  return wait_status != -1 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

bool HasProgram(const std::string& name) {
  return ExitStatus(std::system(("command -v " + ShellQuoted(name) + " >/dev/null 2>&1").c_str())) == 0;
}

int RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& redirect) {
  std::vector<std::string> words = {std::string(BINARY_DIR) + "/tools/" + tool};
  words.insert(words.end(), args.begin(), args.end());
  return ExitStatus(std::system((ShellCommand(words) + redirect).c_str()));
}

}  // namespace testsupport
