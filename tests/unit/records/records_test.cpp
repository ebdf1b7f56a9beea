/*
 * Checks the exact JSON text that MarshalJson produces for the record types. A table pairs each
 * record's output with its full expected text, which fixes field names, order, number ranges and
 * time format at once; two further tests cover escaping and local time offsets. Times are written
 * in the current zone, so the tests that compare them set it with ZoneOverride before marshalling.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "base/utils.hpp"
#include "records/equipment.hpp"
#include "records/grouptasks.hpp"
#include "records/roles.hpp"
#include "records/scanner.hpp"
#include "records/user.hpp"
#include "support/zoneoverride.hpp"

namespace {

using namespace std::chrono;

// 2 March 2024, 10:00 UTC plus 250 ms. The fraction appears as .25 in the expected texts, so they
// also show that trailing zeros are dropped.
const base::Time kMarch = base::Time{sys_days{year{2024} / 3 / 2}.time_since_epoch() + hours{10} + milliseconds{250}};

// Every field in declaration order under its field name, the not-stored ones included.
TEST(RecordJson, WritesEveryFieldInOrderWithZeroTimes) {
  // Has to stand before the table: MarshalJson runs while the cases are being initialised, not in
  // the loop at the end.
  timetest::ZoneOverride zone(timetest::Utc);
  struct Case {
    std::string json;
    std::string expected;
  };
  // kMarch and the zero time alternate here, so UpdatedAt swapped with either of its neighbours
  // would show.
  records::User user{"u", "r", "a.png", "name", "e@x", "$2b$hash", true, kMarch, base::ZeroTime, kMarch};
  // The inputs are a text that happens to contain JSON, so they are written as a string with
  // escaped quotes and not as a nested array.
  records::GroupTasks task{
      "g", "c", "Cat", "grp", "Group", "d", 2, 3, 5, R"([{"parameterName":"p"}])", kMarch, base::ZeroTime, "remember"};
  records::GroupTaskSteps step{"s", "g", "c", 255, 1, "out", "[]", "", kMarch, base::ZeroTime, "locker"};
  // The usage count of 18446744073709551615 is 2^64 - 1, which neither a signed 64-bit integer nor
  // a double can hold exactly, so every digit must come from unsigned output. The sorting order of
  // -3 shows that this field keeps its sign.
  const Case cases[] = {
      {base::MarshalJson(user),
       R"({"Id":"u","RoleId":"r","Avatar":"a.png","Username":"name","Email":"e@x","Password":"$2b$hash",)"
       R"("Deactivated":true,"LastOnline":"2024-03-02T10:00:00.25Z","UpdatedAt":"0001-01-01T00:00:00Z",)"
       R"("CreatedAt":"2024-03-02T10:00:00.25Z"})"},
      {base::MarshalJson(records::UserSession{"tok", "del", "u", "agent", base::ZeroTime, kMarch}),
       R"({"Id":"tok","IdForDeletion":"del","UserId":"u","UserAgent":"agent",)"
       R"("LastUsed":"0001-01-01T00:00:00Z","ExpiresAt":"2024-03-02T10:00:00.25Z"})"},
      {base::MarshalJson(records::UserApiKey{"k", "t", "u", "n", 18446744073709551615u, kMarch, base::ZeroTime}),
       R"({"Id":"k","Token":"t","UserId":"u","Name":"n","UsageCount":18446744073709551615,)"
       R"("CreatedAt":"2024-03-02T10:00:00.25Z","LastUsed":"0001-01-01T00:00:00Z"})"},
      {base::MarshalJson(records::Role{"r", true, "Admin", "", -3, kMarch, kMarch}),
       R"({"Id":"r","Master":true,"DisplayName":"Admin","Description":"","SortingOrder":-3,)"
       R"("UpdatedAt":"2024-03-02T10:00:00.25Z","CreatedAt":"2024-03-02T10:00:00.25Z"})"},
      {base::MarshalJson(records::RolePermission{"r", "admin_area.logs"}),
       R"({"RoleId":"r","PermissionId":"admin_area.logs"})"},
      {base::MarshalJson(task), R"({"Id":"g","CreatorUserId":"c","Category":"Cat","GroupId":"grp","GroupName":"Group",)"
                                R"("Description":"d","CurrentTasksStep":2,"NumberOfSteps":3,"Status":5,)"
                                R"("GlobalInputs":"[{\"parameterName\":\"p\"}]","StartedAt":"2024-03-02T10:00:00.25Z",)"
                                R"("EndedAt":"0001-01-01T00:00:00Z","RememberId":"remember"})"},
      {base::MarshalJson(step), R"({"Id":"s","GroupTasksId":"g","CreatorUserId":"c","Step":255,"Status":1,"Log":"out",)"
                                R"("Inputs":"[]","Files":"","StartedAt":"2024-03-02T10:00:00.25Z",)"
                                R"("EndedAt":"0001-01-01T00:00:00Z","LockedByUserId":"locker"})"},
      {base::MarshalJson(records::Scanner{"sc", "secret", "n", "u", "ua", base::ZeroTime, kMarch}),
       R"({"Id":"sc","Session":"secret","Name":"n","UsedByUserId":"u","UserAgent":"ua",)"
       R"("LastUsed":"0001-01-01T00:00:00Z","RegisteredAt":"2024-03-02T10:00:00.25Z"})"},
      {base::MarshalJson(records::Equipment{"e", "p", "n", kMarch, base::ZeroTime}),
       R"({"Id":"e","PartItemId":"p","Name":"n","CreatedAt":"2024-03-02T10:00:00.25Z",)"
       R"("UpdatedAt":"0001-01-01T00:00:00Z"})"},
      {base::MarshalJson(records::EquipmentDocumentation{"d", "e", "c", base::ZeroTime, kMarch}),
       R"({"Id":"d","EquipmentId":"e","Content":"c","CreatedAt":"0001-01-01T00:00:00Z",)"
       R"("UpdatedAt":"2024-03-02T10:00:00.25Z"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.json, c.expected);
}

TEST(RecordJson, EscapesTextsSafelyForBrowsers) {
  records::GroupTaskSteps step;
  step.Log = "<script>a & b</script>\n\"quoted\"\t\\ \x01 caf\xc3\xa9";
  std::string json = base::MarshalJson(step);
  EXPECT_NE(json.find(R"("Log":"\u003cscript\u003ea \u0026 b\u003c/script\u003e\n\"quoted\"\t\\ \u0001 caf)"
                      "\xc3\xa9\""),
            std::string::npos)
      << json;
  // The text reads back unchanged.
  EXPECT_EQ(boost::json::parse(json).at("Log").as_string(), step.Log);
}

TEST(RecordJson, WritesLocalTimesWithTheirOffset) {
  // On 2 March Berlin is still on winter time, so 10:00 UTC becomes 11:00 with +01:00, the same
  // instant.
  timetest::ZoneOverride zone(timetest::Berlin);
  records::Scanner scanner;
  scanner.LastUsed = kMarch;
  EXPECT_NE(base::MarshalJson(scanner).find(R"("LastUsed":"2024-03-02T11:00:00.25+01:00")"), std::string::npos);
}

}  // namespace
