/*
 * Reads files whole and splits text with getline: "a\n\nb\n" gives "a", "" and "b", with no empty
 * line after the final newline.
 */
#include "support/text_file.h"

#include <fstream>
#include <sstream>

namespace testsupport {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
