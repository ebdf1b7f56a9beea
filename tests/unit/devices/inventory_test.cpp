/*
 * Pins down how a part item id becomes a request URL and how the answer is read back. The URL
 * cases keep an id inside one path segment. The answer cases tell three results apart: a name, no
 * name without an error, and no name with an error text.
 */
#include "devices/inventory.hpp"

#include <gtest/gtest.h>

namespace {

TEST(InventoryPartUrl, KeepsThePartItemIdOneEscapedSegment) {
  struct Case {
    const char* partItemId;
    const char* url;
  };
  // A slash, question mark or hash left as it is would end the segment. The percent sign is
  // escaped too: %41 goes out as %2541, so it is not taken for an escaped letter.
  for (const auto& [partItemId, url] : std::vector<Case>{
           {"152", "https://inv.example/api/part/152/"},
           {"A-b_c~9", "https://inv.example/api/part/A-b_c~9/"},
           {"../users", "https://inv.example/api/part/%2E%2E%2Fusers/"},
           {"..", "https://inv.example/api/part/%2E%2E/"},
           {"1 2?x=3#y", "https://inv.example/api/part/1%202%3Fx%3D3%23y/"},
           {"%41", "https://inv.example/api/part/%2541/"},
           {"\xC3\xA4", "https://inv.example/api/part/%C3%A4/"},
       }) {
    EXPECT_EQ(devices::InventoryPartUrl("https://inv.example", partItemId), url) << partItemId;
  }
}

TEST(ReadPartAnswer, TakesTheTextNameOfAnObject) {
  auto part = devices::ReadPartAnswer(R"({"pk": 152, "name": "Drill <M6>", "IPN": "x"})");
  EXPECT_EQ(part.name, "Drill <M6>");
  EXPECT_EQ(part.error, "");
}

TEST(ReadPartAnswer, AnObjectWithoutATextNameGivesNoNameAndNoError) {
  for (const char* body : {R"({})", R"({"name": 5})", R"({"name": null})", R"({"Name": "upper"})"}) {
    auto part = devices::ReadPartAnswer(body);
    EXPECT_FALSE(part.name) << body;
    EXPECT_EQ(part.error, "") << body;
  }
}

TEST(ReadPartAnswer, AnythingButAJsonObjectIsAnError) {
  // The last body has a usable name, but 1e400 fits no double, so the whole answer is refused and
  // the name with it.
  for (const char* body : {"", "not json", R"(["name"])", R"("name")", "{\"name\": \"a\"", "<html></html>",
                           R"({"name": "a", "pk": 1e400})"}) {
    auto part = devices::ReadPartAnswer(body);
    EXPECT_FALSE(part.name) << body;
    EXPECT_NE(part.error, "") << body;
  }
}

}  // namespace
