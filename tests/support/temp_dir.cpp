/*
 * Makes a uniquely named directory at construction and deletes the whole tree at destruction.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace {

// The system's temporary folder: $TMPDIR when it is set, else /tmp.
std::filesystem::path SystemTempFolder() {
  // The error_code form reports a bad $TMPDIR without throwing, so /tmp can take its place.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  return error || folder.empty() ? std::filesystem::path("/tmp") : folder;
}

}  // namespace

TempDir::TempDir(const std::string& tag) {
  // mkdtemp needs the six X's at the end and replaces them in this string, which then holds the
  // real path.
  std::string name = (SystemTempFolder() / (tag + "-XXXXXX")).string();
  if (mkdtemp(&name[0]) == nullptr)
    throw std::runtime_error("cannot make a temporary directory " + name + ": " + std::strerror(errno));
  dir_ = name;
}

TempDir::~TempDir() {
  // Removal errors are dropped, because a destructor must not throw.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::Path(const std::string& name) const { return dir_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  const std::string path = Path(name);
  // The temporary stream closes at the end of this statement, so the text is written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

}  // namespace testsupport
