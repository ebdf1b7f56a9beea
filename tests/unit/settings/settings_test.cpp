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

TEST(ParsePositiveInteger, TakesOnlyPlainDigitsFromOneToTheLargestInt) {
  const std::pair<std::string_view, std::optional<int>> cases[] = {{"1", 1},
                                                                   {"60", 60},
                                                                   {"2147483647", 2147483647},
                                                                   {"0", std::nullopt},
                                                                   {"-5", std::nullopt},
                                                                   {"+5", std::nullopt},
                                                                   {" 5", std::nullopt},
                                                                   {"5s", std::nullopt},
                                                                   {"1.5", std::nullopt},
                                                                   {"", std::nullopt},
                                                                   {"2147483648", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(settings::ParsePositiveInteger(text), expected) << text;
}

}  // namespace
