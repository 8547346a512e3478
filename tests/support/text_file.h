// Whole text files and their lines, for tests that compare what a program wrote.
#ifndef TESTS_SUPPORT_TEXT_FILE_H
#define TESTS_SUPPORT_TEXT_FILE_H

#include <string>
#include <vector>

namespace testsupport {

// The file's bytes as they stand; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The text split at its newlines, without them.
std::vector<std::string> Lines(const std::string& text);

}  // namespace testsupport

#endif
