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

}  // namespace testsupport

#endif
