/*
 * Checks the small file that notes the process group of the script now running, from its first
 * write to its removal when the note object goes out of scope.
 */
#include "workflows/stepprocessgroups.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(ProcessGroupNote, EachScriptReplacesTheNoteInFullAndTheRunsEndRemovesIt) {
  const fs::path folder = fs::path(testing::TempDir()) / "processgroupnote";
  fs::create_directories(folder);
  const fs::path path = folder / "task.pgid";
  {
    workflows::ProcessGroupNote note(path.string(), "boot-id");
    EXPECT_FALSE(fs::exists(path));  // nothing before the first script
    note.Record(1234567);
    const std::string first = contentOf(path);
    note.Record(42);
    const std::string second = contentOf(path);
    // The second number is five digits shorter, yet the size is the same, so nothing of the first
    // note can be left behind it.
    EXPECT_EQ(first.size(), second.size());
    std::istringstream fields(second);
    std::string boot;
    int group = 0;
    fields >> boot >> group;
    EXPECT_EQ(boot, "boot-id");
    EXPECT_EQ(group, 42);
    EXPECT_TRUE(second.ends_with("\n"));
    // The only line break is the last character: the note is a single, complete line.
    EXPECT_EQ(second.find('\n'), second.size() - 1);
  }
  EXPECT_FALSE(fs::exists(path));
  fs::remove_all(folder);
}

}  // namespace
