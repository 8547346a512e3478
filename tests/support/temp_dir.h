// A directory of a test's own for the files it writes.
#ifndef TESTS_SUPPORT_TEMP_DIR_H
#define TESTS_SUPPORT_TEMP_DIR_H

#include <string>

namespace testsupport {

// Made fresh under the system's temporary folder ($TMPDIR, else /tmp) and removed with
// everything in it when the object goes out of scope: a test that keeps its files here
// leaves nothing behind, whether it passes, fails or throws.
class TempDir {
 public:
  // The directory is named "<tag>-XXXXXX"; throws std::runtime_error when it cannot be
  // made.
  explicit TempDir(const std::string& tag = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory itself, without a trailing slash.
  const std::string& dir() const { return dir_; }
  // The path of `name` inside it (nothing is made).
  std::string Path(const std::string& name) const;
  // Writes the text to the file `name` inside it; gives the file's path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string dir_;
};

}  // namespace testsupport

#endif
