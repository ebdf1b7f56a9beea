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

TEST(ParseCount, TakesOnlyPlainDecimalDigitsThatFit) {
  EXPECT_EQ(settings::ParseCount("0"), 0u);
  EXPECT_EQ(settings::ParseCount("10"), 10u);
  EXPECT_EQ(settings::ParseCount("4294967295"), 4294967295u);
  for (const char* text : {"", "-1", "+3", " 3", "3 ", "3s", "1e3", "0x10", "4294967296"})
    EXPECT_EQ(settings::ParseCount(text), std::nullopt) << text;
}

}  // namespace
