/*
 * Checks the clean-up of old log days and old published files on real folders under a temporary
 * root. Log files are judged by the date in their name, published files by their modification
 * time. The settings give the folders and the days to keep, and a kind whose limit is not set is
 * left alone. Sweep makes a single pass; Start makes one at once and then waits for the next until
 * Stop is called.
 */
#include "app/retention.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/fakeclock.hpp"
#include "support/logtestsupport.hpp"
#include "support/zoneoverride.hpp"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 21 December 2026, 10:00 in the test's zone (UTC).
const base::Time kNow = std::chrono::sys_days{std::chrono::year{2026} / 12 / 21} + 10h;

// Log folders and a public folder under one temporary root, with the clock at kNow.
class RetentionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "stepdeck-retention-XXXXXX").string();
    // mkdtemp writes the unique suffix over the six X's in place, so the pattern has to be a
    // string it may change.
    root = ::mkdtemp(pattern.data());
    // The closing slash matters: the expected log lines are made by joining folder and file name
    // directly.
    settings.FolderPaths.LogsSystem = (root / "system").string() + "/";
    settings.FolderPaths.LogsGroupTasks = (root / "grouptasks").string() + "/";
    settings.FolderPaths.PublicStatic = (root / "public").string() + "/";
  }
  void TearDown() override { fs::remove_all(root); }

  // A file (and its folders) last modified at the given time.
  void write(const fs::path& relative, base::Time modified = kNow) const {
    fs::create_directories((root / relative).parent_path());
    // The unnamed stream is closed at the end of this statement. Were it still open, its late
    // write could replace the modification time set next.
    std::ofstream(root / relative) << "x";
    fs::last_write_time(root / relative, std::chrono::file_clock::from_sys(modified));
  }
  // Lists folders as well as files, so a folder left empty by a sweep shows up too.
  std::vector<std::string> remaining(const fs::path& folder) const {
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder))
      entries.push_back(entry.path().lexically_relative(root / folder).string());
    // Directory iteration has no fixed order, so the entries are sorted before they are compared.
    std::sort(entries.begin(), entries.end());
    return entries;
  }

  timetest::ZoneOverride zone{"UTC0"};
  fs::path root;
  settings::Settings settings;
  FakeClock clock{kNow};
};

TEST_F(RetentionTest, LogDaysBeforeTheKeptOnesGoInBothLogs) {
  // Days are told by the file name alone; anything else in the folders stays.
  const std::vector<std::string> names = {"18-12-2026.json", "19-12-2026.json", "21-12-2026.json",
                                          "1-1-2027.json",   "31-12-2025.json", "5-3-2024.json",
                                          "31-2-2026.json",  "notes.json",      "1-1-2020.txt"};
  for (const char* log : {"system", "grouptasks"})
    for (const std::string& name : names) write(fs::path(log) / name, kNow);
  // The oldest day kept is 21 - 2 = 19 December, so the 18th is the first to go.
  settings.LogRetentionDays = 2;
  logtest::ConsoleCapture console;

  Retention(settings, clock).Sweep();

  // "31-2-2026" is no real date and "1-1-2020.txt" does not end in .json, so neither is taken for
  // a log day. 1 January 2027 lies ahead of the clock and stays. The list is in text order, to
  // match remaining().
  const std::vector<std::string> kept = {"1-1-2020.txt",    "1-1-2027.json",  "19-12-2026.json",
                                         "21-12-2026.json", "31-2-2026.json", "notes.json"};
  EXPECT_EQ(remaining("system"), kept);
  EXPECT_EQ(remaining("grouptasks"), kept);
  EXPECT_NE(console.text().find("info Removed log file " + settings.FolderPaths.LogsSystem + "18-12-2026.json"),
            std::string::npos)
      << console.text();
  EXPECT_NE(console.text().find("info Removed log file " + settings.FolderPaths.LogsGroupTasks + "5-3-2024.json"),
            std::string::npos);
}

TEST_F(RetentionTest, LogDaysFollowTheLocalDateOfTheClock) {
  // 01:00 on the 22nd in UTC+3 is still the 21st in UTC: the local day decides.
  zone.set("XYZ-3");
  clock.Set(std::chrono::sys_days{std::chrono::year{2026} / 12 / 21} + 22h);
  write("system/19-12-2026.json");
  write("system/20-12-2026.json");
  // Counted from the local 22nd, the oldest day kept is the 20th. Counted from the UTC day it
  // would be the 19th, and both files would stay.
  settings.LogRetentionDays = 2;

  Retention(settings, clock).Sweep();

  EXPECT_EQ(remaining("system"), (std::vector<std::string>{"20-12-2026.json"}));
}

TEST_F(RetentionTest, OldPublishedFilesGoWithTheFoldersTheyLeaveEmpty) {
  // The two files in gt1 lie one second on either side of this moment: the older one goes, the
  // newer one stays.
  const base::Time limit = kNow - std::chrono::days(3);
  write("public/grouptasks/gt1/old.txt", limit - 1s);
  write("public/grouptasks/gt1/new.txt", limit + 1s);
  write("public/grouptasks/gt2/old.bin", limit - 24h);
  write("public/grouptasks/gt3/sub/old.bin", limit - 24h);
  // Empty before the sweep begins, so it must stay; only folders that lose their last file to the
  // sweep are removed.
  fs::create_directories(root / "public/grouptasks/being-published");
  write("public/avatars/old.png", limit - 24h);  // not a published file
  write("outside.txt", limit - 24h);
  // The target is old enough to go, yet both the link and the file it points to must survive.
  fs::create_symlink(root / "outside.txt", root / "public/grouptasks/gt1/link");
  settings.PublishedFilesRetentionDays = 3;
  logtest::ConsoleCapture console;

  Retention(settings, clock).Sweep();

  // Removing gt3/sub leaves gt3 empty in turn, so both are gone, while the emptied gt2 goes by
  // itself.
  EXPECT_EQ(remaining("public"),
            (std::vector<std::string>{"avatars", "avatars/old.png", "grouptasks", "grouptasks/being-published",
                                      "grouptasks/gt1", "grouptasks/gt1/link", "grouptasks/gt1/new.txt"}));
  EXPECT_TRUE(fs::exists(root / "outside.txt"));
  const std::string published = settings.FolderPaths.PublicStatic + "grouptasks/";
  for (const std::string& line : {"info Removed published file " + published + "gt1/old.txt",
                                  "info Removed published file " + published + "gt3/sub/old.bin",
                                  "info Removed emptied folder of published files " + published + "gt3/sub",
                                  "info Removed emptied folder of published files " + published + "gt3"})
    EXPECT_NE(console.text().find(line), std::string::npos) << line << "\n" << console.text();
}

TEST_F(RetentionTest, NoLimitsKeepEverythingAndStartReturnsAtOnce) {
  write("system/1-1-2000.json");
  write("public/grouptasks/gt1/ancient.txt", kNow - std::chrono::days(10'000));

  Retention retention(settings, clock);
  // Neither limit is set, so even a file 10,000 days old outlives Start and Stop.
  retention.Start();
  retention.Stop();

  EXPECT_EQ(remaining("system"), (std::vector<std::string>{"1-1-2000.json"}));
  EXPECT_TRUE(fs::exists(root / "public/grouptasks/gt1/ancient.txt"));
}

TEST_F(RetentionTest, StartSweepsAtOnceAndStopEndsTheDailyWait) {
  write("system/1-1-2000.json");
  write("grouptasks/21-12-2026.json");
  fs::create_directories(root / "public");  // no published files at all
  settings.LogRetentionDays = 1;
  settings.PublishedFilesRetentionDays = 1;

  Retention retention(settings, clock);
  retention.Start();
  // Looked at as soon as Start returns, so the first sweep has to be finished by then.
  EXPECT_FALSE(fs::exists(root / "system/1-1-2000.json"));
  // Real time, not the fake clock: Stop has to cut the wait short rather than sit it out.
  const auto stopAsked = std::chrono::steady_clock::now();
  retention.Stop();

  EXPECT_LT(std::chrono::steady_clock::now() - stopAsked, 5s);
  EXPECT_TRUE(fs::exists(root / "grouptasks/21-12-2026.json"));
}

}  // namespace
}  // namespace app
