#include "platform/process/process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Every case runs through the shell only because the test scripts are shell one-liners; the
// layer itself never involves one.
process::Result sh(const std::string& script, std::vector<std::string> args = {}, const std::string& workdir = "/") {
  args.insert(args.begin(), {"-c", script, "sh"});
  return process::Run("sh", args, workdir);
}

TEST(ProcessRun, ArgumentsArriveUnsplitAndUninterpreted) {
  auto result = sh(R"(for a in "$@"; do printf '[%s]' "$a"; done)", {"two words", "it's \"quoted\"", "$HOME;*", ""});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "[two words][it's \"quoted\"][$HOME;*][]");
  EXPECT_EQ(result.error, "");
}

TEST(ProcessRun, StdoutAndStderrShareOneStreamInWriteOrder) {
  auto result = sh("echo out1; echo err1 >&2; echo out2; echo err2 >&2");
  EXPECT_EQ(result.output, "out1\nerr1\nout2\nerr2\n");
}

TEST(ProcessRun, ReportsTheExitCodeWithTheOutput) {
  auto result = sh("echo failing; exit 3");
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_EQ(result.output, "failing\n");
  EXPECT_EQ(result.error, "");
}

TEST(ProcessRun, ASignalCountsAsMinusOne) {
  auto result = sh("echo before; kill -9 $$");
  EXPECT_TRUE(result.started);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.output, "before\n");
  EXPECT_EQ(result.error, "signal: 9");
}

TEST(ProcessRun, AMissingProgramIsAnErrorWithoutOutput) {
  auto result = process::Run("no-such-program-for-this-test", {}, "/");
  EXPECT_FALSE(result.started);
  EXPECT_EQ(result.exitCode, -1);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.error.find("No such file or directory"), std::string::npos) << result.error;
}

TEST(ProcessRun, RunsInTheWorkingDirectory) {
  auto folder = std::filesystem::temp_directory_path() / ("process_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "marker.txt") << "here";
  auto result = sh("cat marker.txt", {}, folder.string() + "/");
  EXPECT_EQ(result.output, "here");
  std::filesystem::remove_all(folder);

  auto missing = sh("true", {}, "/no/such/folder/");
  EXPECT_FALSE(missing.started);
  EXPECT_NE(missing.error, "");
}

TEST(ProcessRun, StandardInputIsEmpty) {
  auto result = sh("cat; echo done");
  EXPECT_EQ(result.output, "done\n");
}

}  // namespace
