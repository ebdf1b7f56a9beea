/*
 * Checks how catalogue text becomes entries and how a log message gets its text in a requested
 * language. parseLanguageLogMessages yields either an error or entries, and getLogMessage then
 * picks an entry by id and a text by language. LoadCatalogue reads entries from a file, but ends
 * the process with code 1 when the file is absent or empty, so those cases run as death tests in a
 * child process.
 */
#include "logs/catalogues.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "logs/console.hpp"
#include "support/logtestsupport.hpp"

namespace logs {
namespace {

TEST(DefaultCatalogueFile, IsElevenIndentedLinesHoldingIdZero) {
  std::string text = DefaultLanguageLogMessagesFile();
  // Eleven newlines, with one of them as the last character, mean eleven complete lines and no
  // unfinished one after them.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("\n  \"Languages\": [\n   {\n    \"Lang\": \"en\",\n"), std::string::npos);

  CatalogueParse parsed = parseLanguageLogMessages(text);
  ASSERT_FALSE(parsed.error);
  ASSERT_EQ(parsed.catalogue.size(), 1u);
  EXPECT_EQ(parsed.catalogue[0].Id, 0);
  ASSERT_EQ(parsed.catalogue[0].Languages.size(), 1u);
  EXPECT_EQ(parsed.catalogue[0].Languages[0].Lang, "en");
  EXPECT_EQ(parsed.catalogue[0].Languages[0].Message, "Your message");
}

TEST(ParseCatalogue, KeysMatchWithoutLetterCaseAndUnknownKeysAreIgnored) {
  CatalogueParse parsed = parseLanguageLogMessages(
      R"([{"id": 7, "note": "x", "languages": [{"lang": "de", "message": "Sieben", "extra": 1}]}])");
  ASSERT_FALSE(parsed.error) << *parsed.error;
  ASSERT_EQ(parsed.catalogue.size(), 1u);
  EXPECT_EQ(parsed.catalogue[0].Id, 7);
  ASSERT_EQ(parsed.catalogue[0].Languages.size(), 1u);
  EXPECT_EQ(parsed.catalogue[0].Languages[0].Lang, "de");
  EXPECT_EQ(parsed.catalogue[0].Languages[0].Message, "Sieben");
}

TEST(ParseCatalogue, EmptyArrayAndNullGiveAnEmptyCatalogue) {
  for (const char* text : {"[]", "null", " null\n"}) {
    CatalogueParse parsed = parseLanguageLogMessages(text);
    EXPECT_FALSE(parsed.error) << text;
    EXPECT_TRUE(parsed.catalogue.empty()) << text;
  }
}

TEST(ParseCatalogue, RejectsWhatIsNotAnArrayOfEntries) {
  // Ids must be whole JSON numbers from 0 to 65535, so 70000, -1, 1.5 and the string "1" fail.
  // Text after the closing bracket fails too, and 1e400 is refused although its key is unknown,
  // since it is beyond the range of a double.
  for (const char* text :
       {"", "   ", "{}", "[1]", R"([{"Id": 70000}])", R"([{"Id": -1}])", R"([{"Id": 1.5}])", R"([{"Id": "1"}])",
        R"([{"Id": 1, "Languages": {}}])", R"([{"Id": 1, "Languages": [{"Lang": 5}]}])", R"([{"Id": 1}] x)", "[{",
        R"([{"Id": 1, "Weight": 1e400}])"}) {
    CatalogueParse parsed = parseLanguageLogMessages(text);
    EXPECT_TRUE(parsed.error) << "accepted: " << text;
    // A failed parse hands back no entries, even where a valid entry came before the fault, as in
    // the case with the trailing x.
    EXPECT_TRUE(parsed.catalogue.empty()) << text;
  }
}

TEST(ParseCatalogue, HighestIdIsAccepted) {
  // 65535 is the top of uint16_t, and a null Languages counts as an empty list instead of an
  // error.
  CatalogueParse parsed = parseLanguageLogMessages(R"([{"Id": 65535, "Languages": null}])");
  ASSERT_FALSE(parsed.error);
  EXPECT_EQ(parsed.catalogue.at(0).Id, 65535);
  EXPECT_TRUE(parsed.catalogue.at(0).Languages.empty());
}

struct LookupCase {
  uint16_t id;
  const char* lang;
  const char* expected;
};

TEST(CatalogueLookup, ChoosesExactLanguageThenLastEnglishThenFirst) {
  CatalogueParse parsed = parseLanguageLogMessages(R"([
    {"Id": 1, "Languages": [{"Lang": "de", "Message": "Hallo"}, {"Lang": "en", "Message": "Hello"}]},
    {"Id": 2, "Languages": [{"Lang": "de", "Message": "Zwei"}, {"Lang": "fr", "Message": "Deux"}]},
    {"Id": 1, "Languages": [{"Lang": "fr", "Message": "shadowed"}]},
    {"Id": 3, "Languages": [{"Lang": "en", "Message": "first en"}, {"Lang": "en", "Message": "last en"},
                            {"Lang": "it", "Message": "Tre"}]},
    {"Id": 4, "Languages": []}
  ])");
  ASSERT_FALSE(parsed.error) << *parsed.error;
  // For id 1, fr is absent from the first entry, so its English Hello is used. Id 2 has no
  // English, so es falls back to its first text, Zwei. Id 4 has no texts and id 9 has no entry;
  // both give an empty message.
  const LookupCase cases[] = {
      {1, "de", "Hallo"}, {1, "fr", "Hello"},  // a later entry with the same id is never used
      {1, "DE", "Hello"},                      // letter case counts
      {2, "es", "Zwei"},  {2, "fr", "Deux"},  {3, "xx", "last en"}, {3, "it", "Tre"}, {4, "en", ""}, {9, "en", ""},
  };
  for (const auto& c : cases) {
    records::LogMessage entry;
    entry.Id = c.id;
    entry.Type = records::LogTypeError;
    entry.Messages = std::vector<records::LogData>{{"userId", "u1"}};
    records::LogMessageResponse response = getLogMessage(parsed.catalogue, entry, c.lang);
    EXPECT_EQ(response.Message, c.expected) << "id " << c.id << " lang " << c.lang;
    // Type and data come from the log entry, not the catalogue, so they are there even when no
    // text was found, as for id 9.
    EXPECT_EQ(response.Type, records::LogTypeError);
    ASSERT_TRUE(response.LogData);
    EXPECT_EQ(response.LogData->at(0).Value, "u1");
  }
}

class CatalogueFiles : public ::testing::Test {
 protected:
  logtest::LogFolders folders;
};

TEST_F(CatalogueFiles, LoadsAWrittenAndTheDefaultCatalogue) {
  logtest::LogFolders::write(folders.systemCatalogue(),
                             R"([{"Id": 8, "Languages": [{"Lang": "en", "Message": "up"}]}])");
  logtest::LogFolders::write(folders.groupTasksCatalogue(), DefaultLanguageLogMessagesFile());
  LanguageLogCatalogue system = LoadCatalogue(folders.systemCatalogue());
  ASSERT_EQ(system.size(), 1u);
  EXPECT_EQ(system[0].Id, 8);
  EXPECT_EQ(system[0].Languages.at(0).Message, "up");
  LanguageLogCatalogue groupTasks = LoadCatalogue(folders.groupTasksCatalogue());
  ASSERT_EQ(groupTasks.size(), 1u);
  EXPECT_EQ(groupTasks[0].Id, 0);
  EXPECT_EQ(groupTasks[0].Languages.at(0).Message, "Your message");
}

using CatalogueFilesDeathTest = CatalogueFiles;

TEST_F(CatalogueFilesDeathTest, MissingFileEndsStartUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The logger is set up inside the statement so that it exists in the child, whose stderr is
  // matched against the pattern.
  EXPECT_EXIT(
      {
        InitLogger(false, false);
        LoadCatalogue(folders.systemCatalogue());
      },
      ::testing::ExitedWithCode(1), "Could not read language log messages: open .*system.json: No such file");
}

TEST_F(CatalogueFilesDeathTest, EmptyFileEndsStartUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An empty file is a failed parse, not an empty catalogue; that takes [] or null.
  logtest::LogFolders::write(folders.groupTasksCatalogue(), "");
  EXPECT_EXIT(
      {
        InitLogger(false, false);
        LoadCatalogue(folders.groupTasksCatalogue());
      },
      ::testing::ExitedWithCode(1), R"(\{"level":"error","time":[0-9]+,"message":"Failed to unmarshal: )");
}

}  // namespace
}  // namespace logs
