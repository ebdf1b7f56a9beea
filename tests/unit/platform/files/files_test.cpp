/*
 * Checks reading and replacing files where a name may be a link, folder or pipe instead of a plain
 * file. SetUp gives each test a fresh folder under the temp directory, and TearDown removes it.
 */
#include "platform/files/files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart; leftovers under a reused
    // id are removed first.
    root = fs::temp_directory_path() / ("files_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dir");
    std::ofstream(root / "target") << "target";
  }
  void TearDown() override { fs::remove_all(root); }

  std::string at(const char* name) const { return (root / name).string(); }

  fs::path root;
};

TEST_F(FilesTest, ReadRegularFileReadsOnlyARegularFileReachedWithoutALink) {
  std::string content;
  ASSERT_TRUE(files::ReadRegularFile(at("target"), content).ok());
  EXPECT_EQ(content, "target");

  fs::create_symlink(root / "target", root / "link");
  fs::create_symlink(root / "dir", root / "dirlink");
  // Opening a pipe for reading would normally wait for a writer, so it has to be refused without
  // hanging.
  ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
  for (const char* refused : {"link", "dirlink", "dir", "fifo", "missing"}) {
    // Set again each round to show that a refused read leaves the caller's string alone.
    content = "unchanged";
    files::Status read = files::ReadRegularFile(at(refused), content);
    EXPECT_FALSE(read.ok()) << refused;
    EXPECT_FALSE(read.opened) << refused;
    EXPECT_EQ(content, "unchanged") << refused;
  }
}

TEST_F(FilesTest, ReplaceFileWritesANewFileInsteadOfThroughAnotherName) {
  fs::create_symlink(root / "target", root / "link");
  fs::create_hard_link(root / "target", root / "hardlink");
  for (const char* name : {"link", "hardlink", "new"}) {
    ASSERT_TRUE(files::ReplaceFile(at(name), name, 0644).ok()) << name;
    EXPECT_EQ(fs::symlink_status(root / name).type(), fs::file_type::regular) << name;
    EXPECT_EQ(readText(root / name), name);
  }
  // Writing through the link or the shared inode would have changed this content.
  EXPECT_EQ(readText(root / "target"), "target");
  EXPECT_FALSE(files::ReplaceFile(at("dir"), "x", 0644).ok());
  EXPECT_TRUE(fs::is_directory(root / "dir"));
}

}  // namespace
