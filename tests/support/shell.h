// Words for the commands the tests hand to the POSIX shell (std::system, popen).
#ifndef TESTS_SUPPORT_SHELL_H
#define TESTS_SUPPORT_SHELL_H

#include <string>
#include <vector>

namespace testsupport {

// The text as one shell word that stands for itself: in single quotes, each single quote
// inside written as '\'' (close the quotes, an escaped quote, open them again). A path
// with spaces, quotes, '$' or '*' reaches the program unchanged; the empty string becomes
// '', an empty argument.
std::string ShellQuoted(const std::string& text);

// The program and its arguments as a command line, each one quoted and the words
// separated by a space. Redirections are appended by the caller.
std::string ShellCommand(const std::vector<std::string>& words);

// The exit status of the command from what std::system or pclose gives; -1 when it did
// not exit (a signal ended it, or no shell could be started). A program the shell does
// not find gives 127, which a check for a program's own failure must tell apart.
int ExitStatus(int wait_status);

// Whether the shell finds the program (on PATH or as a builtin).
bool HasProgram(const std::string& name);

// Runs the project's tool of that name from the build's tools folder with the arguments,
// through the shell, `redirect` appended to the command line as it stands (" >/dev/null"),
// and gives its exit status as ExitStatus does.
int RunTool(const std::string& tool, const std::vector<std::string>& args, const std::string& redirect = "");

}  // namespace testsupport

#endif
