/*
 * Tests the settings from single values up to a full load. The first tests call the parsers for an
 * env file, whole numbers, name lists and tokens directly; the fixture at the end changes process
 * environment variables and calls Load. A bad value leads to InvalidSetting, whose message begins
 * with the variable's name. Because the environment is shared by the whole process, the fixture
 * clears what it touches before and after each test.
 */
#include "settings/settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

TEST(ParseEnvFile, ReadsAssignmentsAndSkipsCommentsAndBlanks) {
  // The text packs several rules together: quotes around a value are removed, an export prefix is
  // dropped, a carriage return before the line end is not part of the value, and the split is at
  // the first equals sign, so the URL keeps ?a=b. A line without an assignment is skipped without
  // an error.
  auto parsed = settings::ParseEnvFile(
      "DEBUG=false\n\n# Folder paths\nFOLDER=./groupTasks/groups/\nQUOTED=\"a b\"\n"
      "export PORT=9000\nEMPTY=\nURL=http://x/?a=b\r\nnot an assignment\n");
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& a : parsed) got.emplace_back(a.key, a.value);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"DEBUG", "false"},
                                                                   {"FOLDER", "./groupTasks/groups/"},
                                                                   {"QUOTED", "a b"},
                                                                   {"PORT", "9000"},
                                                                   {"EMPTY", ""},
                                                                   {"URL", "http://x/?a=b"}}));
}

TEST(WholeNumberSetting, AcceptsOnlyDecimalNumbersInTheRange) {
  EXPECT_EQ(settings::WholeNumberSetting("PORT", "0", 0, 65535), 0u);
  EXPECT_EQ(settings::WholeNumberSetting("PORT", "65535", 0, 65535), 65535u);
  // 65536 is one above the upper bound, and the long run of nines does not fit into 64 bits, so
  // overflow must be refused and not wrapped. Signs, blanks and exponents are refused too.
  for (const char* bad : {"", "abc", "65536", "-1", "+80", " 80", "80 ", "8e3", "99999999999999999999999"}) {
    EXPECT_THROW(settings::WholeNumberSetting("PORT", bad, 0, 65535), settings::InvalidSetting) << bad;
  }
  try {
    settings::WholeNumberSetting("MAX_CONNECTIONS", "0", 1, 10);
    // Reached when nothing was thrown; without it a missing exception would let the test pass.
    FAIL();
  } catch (const settings::InvalidSetting& error) {
    EXPECT_STREQ(error.what(), "MAX_CONNECTIONS must be an integer from 1 to 10, not \"0\"");
  }
}

TEST(VariableNamesSetting, SplitsAtCommasAndRefusesWhatIsNoName) {
  struct Case {
    const char* value;
    // Blanks around a name are trimmed and empty pieces are dropped, so " MARIADB_PASSWORD ,
    // _x1,," gives two names and ",," gives none.
    std::vector<std::string> names;
  } good[] = {{"", {}},
              {"INVENTORY_TOKEN", {"INVENTORY_TOKEN"}},
              {" MARIADB_PASSWORD , _x1,,", {"MARIADB_PASSWORD", "_x1"}},
              {",,", {}}};
  for (const Case& c : good) EXPECT_EQ(settings::VariableNamesSetting("NAMES", c.value), c.names) << c.value;
  // One bad piece refuses the whole list: in "OK,NOT OK" the first name is fine, but the second
  // contains a blank.
  for (const char* bad : {"1ABC", "A-B", "A B", "OK,NOT OK", "A=B", "\u00e9"}) {
    EXPECT_THROW(settings::VariableNamesSetting("NAMES", bad), settings::InvalidSetting) << bad;
  }
  try {
    settings::VariableNamesSetting("STEP_ENVIRONMENT_PASSTHROUGH", "A,2B");
    FAIL();
  } catch (const settings::InvalidSetting& error) {
    EXPECT_STREQ(error.what(),
                 "STEP_ENVIRONMENT_PASSTHROUGH must list variable names ([A-Za-z_][A-Za-z0-9_]*) separated by "
                 "commas; \"2B\" is not one");
  }
}

TEST(TokenSetting, TakesOnlyLongVisibleAsciiTokens) {
  // Sixteen characters is the shortest accepted length; the same text without its last character
  // is among the refused ones below.
  EXPECT_EQ(settings::TokenSetting("METRICS_TOKEN", "0123456789abcdef"), "0123456789abcdef");
  EXPECT_EQ(settings::TokenSetting("METRICS_TOKEN", "!~#$%&'()*+,-./:;<=>?@[]^_`{|}"),
            "!~#$%&'()*+,-./:;<=>?@[]^_`{|}");
  // Apart from the first two, these are long enough and fail because of a single character: a
  // blank, a tab, the delete character or a non-ASCII letter.
  for (const char* bad : {"", "0123456789abcde", "0123456789 abcdef", "0123456789abcdef\t", "0123456789abcdef\x7f",
                          "0123456789abcd\u00e9f"}) {
    EXPECT_THROW(settings::TokenSetting("METRICS_TOKEN", bad), settings::InvalidSetting) << bad;
  }
}

// Loads in docker mode (the environment alone) with only the step-run settings varied.
class StepRunSettingsTest : public ::testing::Test {
 protected:
  // A step-run setting tested below has to be listed here, or a value from the surrounding
  // environment or from an earlier test could leak into Load.
  static constexpr const char* kKeys[] = {
      "STEP_STOP_GRACE_SECONDS",       "STEP_TIMEOUT_SECONDS",         "STEP_CONCURRENCY",
      "PIP_TIMEOUT_SECONDS",           "STEP_ENVIRONMENT_PASSTHROUGH", "LOG_RETENTION_DAYS",
      "PUBLISHED_FILES_RETENTION_DAYS"};
  void SetUp() override {
    setenv("DOCKER", "1", 1);
    setenv("PORT", "0", 1);
    for (const char* key : kKeys) unsetenv(key);
  }
  void TearDown() override {
    for (const char* key : {"DOCKER", "PORT"}) unsetenv(key);
    for (const char* key : kKeys) unsetenv(key);
  }
};

TEST_F(StepRunSettingsTest, DefaultsApplyWhenUnsetOrEmpty) {
  // The null pointer stands for an unset variable. It needs the cast because all elements of the
  // braced list must have the same type for the loop to compile.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    for (const char* key : kKeys) value ? setenv(key, value, 1) : unsetenv(key);
    settings::Settings loaded = settings::Load();
    EXPECT_EQ(loaded.StepStopGraceSeconds, 10u);
    EXPECT_EQ(loaded.StepTimeoutSeconds, 0u);
    // Compared with the function and not with a number, as the tests fix no more about this
    // default than a minimum of 4 and divisibility by 4, both checked after the loop.
    EXPECT_EQ(loaded.StepConcurrency, settings::DefaultStepConcurrency());
    EXPECT_EQ(loaded.PipTimeoutSeconds, 900u);
    EXPECT_TRUE(loaded.StepEnvironmentPassthrough.empty());
    EXPECT_EQ(loaded.LogRetentionDays, 0u);
    EXPECT_EQ(loaded.PublishedFilesRetentionDays, 0u);
  }
  EXPECT_GE(settings::DefaultStepConcurrency(), 4u);
  EXPECT_EQ(settings::DefaultStepConcurrency() % 4, 0u);
}

TEST_F(StepRunSettingsTest, ValuesAtTheBoundsAreTakenAndBeyondThemRefused) {
  using Field = std::function<unsigned long(const settings::Settings&)>;
  // Each row pairs a variable with a function that reads its field, so one loop can serve all the
  // settings. The good values are the two ends of the range, and the first bad one lies just
  // outside it: 3600 seconds of grace are taken, 3601 refused. 2147483647 is the largest signed
  // 32-bit number.
  struct Case {
    const char* key;
    Field field;
    std::vector<const char*> good, bad;
  } cases[] = {
      {"STEP_STOP_GRACE_SECONDS", [](auto& s) { return s.StepStopGraceSeconds; }, {"0", "3600"}, {"3601", "-1", "1.5"}},
      {"STEP_TIMEOUT_SECONDS",
       [](auto& s) { return s.StepTimeoutSeconds; },
       {"0", "2147483647"},
       {"2147483648", "ten"}},
      {"STEP_CONCURRENCY", [](auto& s) { return s.StepConcurrency; }, {"1", "100000"}, {"0", "100001"}},
      {"PIP_TIMEOUT_SECONDS", [](auto& s) { return s.PipTimeoutSeconds; }, {"1", "2147483647"}, {"0", "2147483648"}},
      {"LOG_RETENTION_DAYS", [](auto& s) { return s.LogRetentionDays; }, {"0", "100000"}, {"100001", "7d"}},
      {"PUBLISHED_FILES_RETENTION_DAYS",
       [](auto& s) { return s.PublishedFilesRetentionDays; },
       {"0", "100000"},
       {"100001", "-3"}},
  };
  for (const Case& c : cases) {
    for (const char* value : c.good) {
      setenv(c.key, value, 1);
      EXPECT_EQ(c.field(settings::Load()), std::stoul(value)) << c.key << "=" << value;
    }
    for (const char* value : c.bad) {
      setenv(c.key, value, 1);
      try {
        settings::Load();
        ADD_FAILURE() << c.key << "=" << value << " was accepted";
      } catch (const settings::InvalidSetting& error) {
        // The message has to name the variable being varied, which proves that this one caused the
        // refusal and not another setting.
        EXPECT_TRUE(std::string(error.what()).starts_with(c.key)) << error.what();
      }
    }
    // Clears the last bad value; otherwise Load would go on throwing because of it in the rows
    // that follow.
    unsetenv(c.key);
  }
}

TEST_F(StepRunSettingsTest, PassthroughNamesAreReadAndABadOneRefused) {
  // The blank after the comma is trimmed on the way through Load as well.
  setenv("STEP_ENVIRONMENT_PASSTHROUGH", "INVENTORY_TOKEN, MARIADB_PASSWORD", 1);
  EXPECT_EQ(settings::Load().StepEnvironmentPassthrough,
            (std::vector<std::string>{"INVENTORY_TOKEN", "MARIADB_PASSWORD"}));
  setenv("STEP_ENVIRONMENT_PASSTHROUGH", "INVENTORY-TOKEN", 1);
  EXPECT_THROW(settings::Load(), settings::InvalidSetting);
}

}  // namespace
