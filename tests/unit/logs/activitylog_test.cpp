/*
 * Tests the activity logs on real files. A log is a folder with one file per day, and an entry is
 * one line of JSON with an id, a time, a type and named values, but no text. Reading a day parses
 * its lines and looks up the text for each id in a catalogue, in the language asked for. Failures
 * show up as error lines on the console while the calls return normally, so many tests capture the
 * console and check both.
 */
#include "logs/activitylog.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "base/utils.hpp"
#include "logs/catalogues.hpp"
#include "logs/logdates.hpp"
#include "support/logtestsupport.hpp"

namespace {

namespace fs = std::filesystem;

using logs::GroupTasksEntry;
using logs::Log;
using logs::SystemEntry;

class ActivityLog : public ::testing::Test {
 protected:
  // The texts are chosen for the tests below: id 19 has two languages, id 0 has English alone, and
  // id 8, which ServerStarted writes, has none.
  void SetUp() override {
    logtest::LogFolders::write(folders.systemCatalogue(), R"([
      {"Id": 19, "Languages": [{"Lang": "de", "Message": "Angemeldet"}, {"Lang": "en", "Message": "Logged in"}]},
      {"Id": 0, "Languages": [{"Lang": "en", "Message": "Online"}]}
    ])");
    // The log member was constructed before this ran, with the catalogues still empty. It finds
    // these texts because it refers to the member and holds no copy made at construction.
    catalogues.system = logs::LoadCatalogue(folders.systemCatalogue());
    logtest::LogFolders::write(folders.groupTasksCatalogue(), "[]");
    catalogues.groupTasks = logs::LoadCatalogue(folders.groupTasksCatalogue());
  }

  // The logs with a group tasks folder that does not exist.
  logs::ActivityLog withoutGroupTasksFolder() const {
    return logs::ActivityLog({folders.systemFolder(), absentFolder()}, catalogues, clock);
  }
  // The slash at the end lets a file name be appended directly, as the error messages show.
  std::string absentFolder() const { return (folders.root() / "absent").string() + "/"; }

  // The only file of a log folder (the day of the entries just written).
  static fs::path onlyFile(const std::string& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    // An EXPECT, because the ASSERT macros can be used only in functions returning void. The test
    // therefore goes on, and an empty folder must give an empty path.
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? fs::path() : found[0];
  }

  static std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(logtest::LogFolders::read(file));
    // getline drops the line feeds and also returns a last line without one, so the test checks
    // the final line feed on the raw content.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The log is built from the three members before it, so it has to stay last.
  logtest::LogFolders folders;
  logs::Catalogues catalogues;
  base::SystemClock clock;
  logs::ActivityLog log{{folders.systemFolder(), folders.groupTasksFolder()}, catalogues, clock};
};

TEST_F(ActivityLog, WritesOneCompactLinePerEntryInTheDayFile) {
  // The times taken before and after the two calls enclose the time that the entry must carry.
  base::Time before = base::Now();
  log.Add(SystemEntry::LoggedIn, {{"userId", "<b>&co"}});
  log.Add(SystemEntry::ServerStarted);
  base::Time after = base::Now();

  fs::path file = onlyFile(folders.systemFolder());
  std::string content = logtest::LogFolders::read(file);
  ASSERT_EQ(content.back(), '\n');
  auto lines = linesOf(file);
  ASSERT_EQ(lines.size(), 2u);

  // The match points into lines[0], so that string must stay unchanged until the time has been
  // copied out below.
  std::smatch match;
  ASSERT_TRUE(std::regex_match(
      lines[0], match,
      std::regex(
          R"re(\{"Id":19,"Time":"([^"]+)","Type":0,"Messages":\[\{"Type":"userId","Value":"\\u003cb\\u003e\\u0026co"\}\]\})re")))
      << lines[0];
  // An entry without values is written with null and not with an empty list.
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"re(\{"Id":8,"Time":"[^"]+","Type":0,"Messages":null\})re")))
      << lines[1];

  std::string timeText = match[1];
  // A fraction of a second may be absent but must not end in a zero, and the zone is either Z or
  // an offset.
  EXPECT_TRUE(std::regex_match(timeText, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d*[1-9])?(Z|[+-]\d\d:\d\d))")))
      << timeText;
  auto time = base::ParseRfc3339(timeText);
  ASSERT_TRUE(time);
  EXPECT_LE(before, *time);
  EXPECT_LE(*time, after);

  // The file is named after the local date of the entry's own time, without leading zeros.
  std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(*time));
  std::tm local{};
  localtime_r(&seconds, &local);
  // tm_mon counts from 0 and tm_year from 1900: 9 January 2025 is held as 9, 0 and 125 and gives
  // 9-1-2025.json.
  EXPECT_EQ(file.filename().string(), std::to_string(local.tm_mday) + "-" + std::to_string(local.tm_mon + 1) + "-" +
                                          std::to_string(local.tm_year + 1900) + ".json");
  EXPECT_EQ((fs::status(file).permissions() & fs::perms::others_write), fs::perms::none);
  // The two logs are kept apart: system entries leave the other folder empty.
  EXPECT_TRUE(fs::is_empty(folders.groupTasksFolder()));
}

TEST(LogFileName, DayMonthYearWithoutLeadingZeros) {
  using namespace std::chrono;
  EXPECT_EQ(logs::formatLogDate(2025y / January / 9), "9-1-2025");
  EXPECT_EQ(logs::formatLogDate(2024y / December / 31), "31-12-2024");
}

TEST_F(ActivityLog, MissingFolderLosesTheEntryWithAnErrorLine) {
  logtest::ConsoleCapture console;
  // The folder is not created on demand. The entry is lost, but the caller carries on and just the
  // console tells of it.
  withoutGroupTasksFolder().Add(GroupTasksEntry::ServerStarted);
  EXPECT_NE(console.text().find("error Failed to open log file open " + absentFolder()), std::string::npos)
      << console.text();
  EXPECT_NE(console.text().find("No such file or directory"), std::string::npos);
  EXPECT_FALSE(fs::exists(folders.root() / "absent"));
}

TEST_F(ActivityLog, ReadsEntriesBackWithTextsInTheRequestedLanguage) {
  log.Add(SystemEntry::LoggedIn, {{"userId", "<b>"}, {"extra", "x"}});
  log.Add(SystemEntry::ServerStarted);
  log.Add(SystemEntry::DashboardConnected, {{"userId", "u2"}});
  // A day is named by its file name without the extension, such as 9-1-2025.
  std::string day = onlyFile(folders.systemFolder()).stem().string();

  auto logs = log.Read(Log::System, day, "de");
  ASSERT_TRUE(logs);
  ASSERT_EQ(logs->size(), 3u);
  EXPECT_EQ((*logs)[0].Message, "Angemeldet");
  ASSERT_TRUE((*logs)[0].LogData);
  ASSERT_EQ((*logs)[0].LogData->size(), 2u);
  EXPECT_EQ((*logs)[0].LogData->at(0).Type, "userId");
  EXPECT_EQ((*logs)[0].LogData->at(0).Value, "<b>");
  EXPECT_EQ((*logs)[0].LogData->at(1).Type, "extra");
  EXPECT_FALSE(base::IsZero((*logs)[0].Time));
  // An id unknown to the catalogue gives an empty text, but the entry itself is still listed.
  EXPECT_EQ((*logs)[1].Message, "");  // id 8 has no entry in this catalogue
  EXPECT_FALSE((*logs)[1].LogData);
  EXPECT_EQ((*logs)[2].Message, "Online");  // no "de" text: the "en" one

  std::string json = base::MarshalJson(*logs);
  EXPECT_TRUE(std::regex_search(
      json,
      std::regex(
          R"re(^\[\{"Time":"[^"]+","Type":0,"Message":"Angemeldet","LogData":\[\{"Type":"userId","Value":"\\u003cb\\u003e"\},)re")))
      << json;
  EXPECT_NE(json.find(R"("Message":"","LogData":null})"), std::string::npos) << json;

  // A day without a file gives no list at all, which differs from an empty list.
  auto groupTasks = log.Read(Log::GroupTasks, day, "de");
  EXPECT_FALSE(groupTasks);  // nothing was written to the other log
}

TEST_F(ActivityLog, DamagedLinesStillYieldEntries) {
  // The six lines are, in order: a good one with lower-case keys, a blank one, one cut off in the
  // middle, one with a number too large for a double, one with an id out of range, and a good one.
  logtest::LogFolders::write(
      fs::path(folders.systemFolder()) / "2-3-2024.json",
      "{\"id\":19,\"time\":\"2024-03-02T10:00:00.5Z\",\"type\":1,\"messages\":[{\"type\":\"userId\",\"value\":\"u1\"}]}"
      "\n"
      "\n"
      "{\"Id\":19,\"Time\":\n"
      "{\"Id\":19,\"Type\":1e400}\n"
      "{\"Id\":70000,\"Time\":\"2024-03-02T11:00:00Z\",\"Messages\":[{\"Type\":\"k\",\"Value\":\"v\"}]}\n"
      "{\"Id\":19}");  // the last line has no line feed
  logtest::ConsoleCapture console;
  auto logs = log.Read(Log::System, "2-3-2024", "en");
  ASSERT_TRUE(logs);
  // A line that cannot be read still takes its place in the list, so entries and lines correspond
  // one to one.
  ASSERT_EQ(logs->size(), 6u);

  EXPECT_EQ((*logs)[0].Message, "Logged in");  // keys in any letter case
  EXPECT_EQ((*logs)[0].Type, 1);
  // Both times pass through the same formatting, so the comparison does not depend on the time
  // zone of the machine.
  EXPECT_EQ(base::FormatRfc3339((*logs)[0].Time), base::FormatRfc3339(*base::ParseRfc3339("2024-03-02T10:00:00.5Z")));
  ASSERT_TRUE((*logs)[0].LogData);
  EXPECT_EQ((*logs)[0].LogData->at(0).Value, "u1");

  // Nothing of these lines is kept. The third one does hold id 19 ahead of the bad number, yet it
  // shows the text of id 0.
  for (size_t blankOrBroken : {1u, 2u, 3u}) {
    const auto& entry = (*logs)[blankOrBroken];
    EXPECT_EQ(entry.Message, "Online") << blankOrBroken;  // the text of id 0
    EXPECT_TRUE(base::IsZero(entry.Time));
    EXPECT_FALSE(entry.LogData);
  }
  // An id out of range is dropped; what else the line holds is kept.
  EXPECT_EQ((*logs)[4].Message, "Online");
  EXPECT_FALSE(base::IsZero((*logs)[4].Time));
  ASSERT_TRUE((*logs)[4].LogData);
  EXPECT_EQ((*logs)[4].LogData->at(0).Value, "v");
  EXPECT_EQ((*logs)[5].Message, "Logged in");

  std::string text = console.text();
  size_t failures = 0;
  // Moving on by one character after a hit finds the next one and counts every error line.
  for (size_t pos = 0; (pos = text.find("error Failed to unmarshal log message ", pos)) != std::string::npos; ++pos)
    ++failures;
  // Four lines are reported: the blank one, the cut-off one, the one with the oversized number,
  // and the one with the bad id, although part of that last one is kept.
  EXPECT_EQ(failures, 4u) << text;
}

TEST_F(ActivityLog, LinesLongerThan64KiBReadBackWhole) {
  // 200000 characters are well over 65536, so reading through a line buffer of that size would cut
  // or lose the entry.
  std::string output(200000, 'x');
  log.Add(GroupTasksEntry::GroupPackagesInstalled, {{"category", "c"}, {"groupId", "g"}, {"log", output}});
  log.Add(GroupTasksEntry::ServerStarted);
  std::string day = onlyFile(folders.groupTasksFolder()).stem().string();
  auto logs = log.Read(Log::GroupTasks, day, "en");
  ASSERT_TRUE(logs);
  ASSERT_EQ(logs->size(), 2u);
  ASSERT_TRUE((*logs)[0].LogData);
  // The output was added as the third value, hence index 2; the order of the values is kept.
  EXPECT_EQ((*logs)[0].LogData->at(2).Value, output);
}

TEST_F(ActivityLog, UnreadableDayGivesNoList) {
  logtest::ConsoleCapture console;
  EXPECT_FALSE(log.Read(Log::System, "9-1-2025", "en"));
  EXPECT_NE(console.text().find("error Failed to read log file open " + folders.systemFolder() +
                                "9-1-2025.json: No such file or directory"),
            std::string::npos)
      << console.text();

  // A folder with the name of a day file can be opened but not read, which leads to the second
  // kind of error, the one after opening.
  fs::create_directory(fs::path(folders.systemFolder()) / "10-1-2025.json");
  EXPECT_FALSE(log.Read(Log::System, "10-1-2025", "en"));
  EXPECT_NE(console.text().find("error Error while reading file: read "), std::string::npos) << console.text();
}

TEST_F(ActivityLog, ConcurrentWritersNeverMixTheirLines) {
  constexpr int kThreads = 8;
  constexpr int kEntries = 100;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([this, t] {
      // Length and letter both depend on the thread: thread 0 writes 4000 times a, thread 1 writes
      // 4001 times b. A piece of one line inside another would therefore show.
      std::string value(4000 + t, static_cast<char>('a' + t));
      for (int i = 0; i < kEntries; ++i)
        log.Add(SystemEntry::ScanResultReceived, {{"scannerId", std::to_string(t)}, {"scanResult", value}});
    });
  }
  // All writers must be done before the file is read, or the count below would vary.
  for (auto& writer : writers) writer.join();

  logtest::ConsoleCapture console;
  auto logs = log.Read(Log::System, onlyFile(folders.systemFolder()).stem().string(), "en");
  ASSERT_TRUE(logs);
  ASSERT_EQ(logs->size(), static_cast<size_t>(kThreads * kEntries));
  // A line that had been torn apart would fail to parse and leave an error here.
  EXPECT_EQ(console.text(), "");
  for (const auto& entry : *logs) {
    ASSERT_TRUE(entry.LogData);
    // The scanner id tells which thread wrote the entry, and from it the exact value is built
    // again.
    int t = std::stoi(entry.LogData->at(0).Value);
    EXPECT_EQ(entry.LogData->at(1).Value, std::string(4000 + t, static_cast<char>('a' + t)));
  }
}

// An empty expected list can mean an empty folder or a name that is no date; parseFailure tells
// the two apart.
struct DatesCase {
  std::vector<std::string> names;
  std::vector<std::string> expected;
  bool parseFailure;
};

TEST_F(ActivityLog, ListsTheDaysOldestFirst) {
  // The first case has to be sorted by date, as sorting by name would put 1-2-2024 first. A single
  // name that is not a date empties the whole list, even beside valid ones. Leading zeros are
  // accepted in a name but left out of the result.
  const DatesCase cases[] = {
      {{"1-2-2024.json", "15-1-2024.json", "3-12-2023.json"}, {"3-12-2023", "15-1-2024", "1-2-2024"}, false},
      {{"01-02-2024.json"}, {"1-2-2024"}, false},
      {{"7-7-2024"}, {"7-7-2024"}, false},  // a name without "." is read whole
      {{"1-2-2024.json", "notes.txt"}, {}, true},
      {{"31-2-2024.json", "1-1-2024.json"}, {}, true},  // not a day of the calendar
      {{"1-1-24.json"}, {}, true},
      {{"123-1-2024.json"}, {}, true},
      {{".hidden"}, {}, true},
      {{}, {}, false},
  };
  for (const auto& c : cases) {
    // The folder is made anew for each case, as files of the case before would be listed too.
    fs::remove_all(folders.systemFolder());
    fs::create_directory(folders.systemFolder());
    for (const auto& name : c.names) logtest::LogFolders::write(fs::path(folders.systemFolder()) / name, "");
    logtest::ConsoleCapture console;
    EXPECT_EQ(log.Dates(Log::System), c.expected)
        << c.names.size() << " names, first " << (c.names.empty() ? "" : c.names[0]);
    EXPECT_EQ(console.text().find("error Failed to parse date ") != std::string::npos, c.parseFailure)
        << console.text();
  }
}

TEST_F(ActivityLog, UnreadableFolderListsNoDays) {
  logtest::ConsoleCapture console;
  // An unreadable folder gives the same empty list as an empty one, so the error line makes the
  // difference.
  EXPECT_TRUE(withoutGroupTasksFolder().Dates(Log::GroupTasks).empty());
  EXPECT_NE(console.text().find("error Failed to read log messages directory open "), std::string::npos)
      << console.text();
}

}  // namespace
