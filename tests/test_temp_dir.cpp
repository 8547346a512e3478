// The scoped temporary directory of the tests: where it is made and that it takes its
// whole tree with it, also when the code using it throws or fails.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/temp_dir.h"
#include "support/text_file.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Fills the directory with files and folders three levels deep, one file read-only.
void MakeTree(const TempDir& dir) {
  fs::create_directories(dir.Path("a/b/c"));
  dir.Write("top", "1");
  dir.Write("a/b/c/deep", "2");
  dir.Write("a/b/locked", "3");
  chmod(dir.Path("a/b/locked").c_str(), 0400);
}

TEST(TempDir, FreshDirectoryUnderTmpdirWithPathsInside) {
  const TempDir parent("parent");
  const char* saved = std::getenv("TMPDIR");
  const bool had_tmpdir = saved != nullptr;
  const std::string old = had_tmpdir ? saved : "";
  setenv("TMPDIR", (parent.dir() + "/").c_str(), 1);
  {
    const TempDir one("tag"), two("tag");
    EXPECT_EQ(fs::path(one.dir()).parent_path(), fs::path(parent.dir()));
    EXPECT_EQ(fs::path(one.dir()).filename().string().rfind("tag-", 0), 0u) << one.dir();
    EXPECT_NE(one.dir(), two.dir());
    EXPECT_TRUE(fs::is_directory(one.dir()));
    EXPECT_TRUE(fs::is_empty(one.dir()));
    EXPECT_EQ(one.Path("x/y"), one.dir() + "/x/y");
    EXPECT_EQ(testsupport::ReadFile(one.Write("file", "text\n")), "text\n");
  }
  if (had_tmpdir) {
    setenv("TMPDIR", old.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(fs::is_empty(parent.dir()));
}

TEST(TempDir, RemovesItsNestedTreeAtScopeExit) {
  std::string made;
  {
    const TempDir dir("tree");
    made = dir.dir();
    MakeTree(dir);
    ASSERT_TRUE(fs::exists(dir.Path("a/b/c/deep")));
  }
  EXPECT_FALSE(fs::exists(made));
}

TEST(TempDir, RemovesItsTreeWhenTheCodeThrows) {
  std::string made;
  try {
    const TempDir dir("thrown");
    made = dir.dir();
    MakeTree(dir);
    throw std::runtime_error("the test body fails");
  } catch (const std::runtime_error&) {
  }
  ASSERT_FALSE(made.empty());
  EXPECT_FALSE(fs::exists(made));
}

// A fatal assertion leaves the test function early: the directory goes all the same.
std::string failed_dir;
void FailInside() {
  const TempDir dir("failed");
  failed_dir = dir.dir();
  MakeTree(dir);
  ASSERT_TRUE(false) << "stop here";
}

TEST(TempDir, RemovesItsTreeWhenAnAssertionFails) {
  EXPECT_FATAL_FAILURE(FailInside(), "stop here");
  ASSERT_FALSE(failed_dir.empty());
  EXPECT_FALSE(fs::exists(failed_dir));
}

}  // namespace
