#include "settings/settings.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ParseEnvFile, ReadsAssignmentsAndSkipsCommentsAndBlanks) {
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
  for (const char* bad : {"", "abc", "65536", "-1", "+80", " 80", "80 ", "8e3", "99999999999999999999999"}) {
    EXPECT_THROW(settings::WholeNumberSetting("PORT", bad, 0, 65535), settings::InvalidSetting) << bad;
  }
  try {
    settings::WholeNumberSetting("MAX_CONNECTIONS", "0", 1, 10);
    FAIL();
  } catch (const settings::InvalidSetting& error) {
    EXPECT_STREQ(error.what(), "MAX_CONNECTIONS must be an integer from 1 to 10, not \"0\"");
  }
}

}  // namespace
