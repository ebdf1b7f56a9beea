/*
 * Checks how a request to edit a role is read and decided, and how a role's place in the sorting
 * order is moved. ParseRoleUpdate classifies the body, and the tests pass only a body found Ok on
 * to DecideRoleUpdate. That function asks a callback about the display name and returns the
 * changes to apply together with a result for the client. A refused or ignored name does not stop
 * the other changes.
 */
#include "accounts/rolechanges.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "base/utils.hpp"

namespace {

using accounts::RoleUpdateCheck;

// The parsed document is destroyed on return, so the request has to own whatever is read from it
// later, such as its changes.
accounts::RoleUpdateRequest parse(std::string_view json) {
  return accounts::ParseRoleUpdate(boost::json::parse(json).as_object());
}

TEST(RoleChanges, BodyChecks) {
  struct Case {
    std::string body;
    RoleUpdateCheck check;
  };
  // A null id counts as absent, but one of the wrong type is malformed. Inside Changes, null
  // values and unknown keys are no change at all, while an empty list or an empty string is one.
  for (const Case& c : std::vector<Case>{
           {R"({"Changes":{"Description":"d"}})", RoleUpdateCheck::NoRoleId},
           {R"({"RoleId":null,"Changes":{"Description":"d"}})", RoleUpdateCheck::NoRoleId},
           {R"({"RoleId":7,"Changes":{"Description":"d"}})", RoleUpdateCheck::Malformed},
           {R"({"RoleId":"r"})", RoleUpdateCheck::NothingToUpdate},
           {R"({"RoleId":"r","Changes":{}})", RoleUpdateCheck::NothingToUpdate},
           {R"({"RoleId":"r","Changes":{"Other":1,"DisplayName":null}})", RoleUpdateCheck::NothingToUpdate},
           {R"({"RoleId":"r","Changes":[]})", RoleUpdateCheck::Malformed},
           {R"({"RoleId":"r","Changes":{"DisplayName":3}})", RoleUpdateCheck::Malformed},
           {R"({"RoleId":"r","Changes":{"AddedPermissions":"a"}})", RoleUpdateCheck::Malformed},
           {R"({"RoleId":"r","Changes":{"RemovedPermissions":["a",1]}})", RoleUpdateCheck::Malformed},
           {R"({"RoleId":"r","Changes":{"AddedPermissions":[]}})", RoleUpdateCheck::Ok},
           {R"({"RoleId":"r","Changes":{"Description":""}})", RoleUpdateCheck::Ok},
       })
    EXPECT_EQ(parse(c.body).check, c.check) << c.body;
}

TEST(RoleChanges, AppliedChangesAndResult) {
  struct Case {
    std::string changes;
    std::string applied;
    std::string result;
  };
  // Returns true when the name may be used. "Admin" gives false, which leaves the name out of the
  // applied changes and puts DisplayName 1 in the result.
  auto taken = [](const std::string& name) { return name != "Admin"; };
  // Names of 3 and 30 bytes are applied; 2 and 31 bytes are dropped without any entry in the
  // result. In the last case the name is refused, yet the other three changes go through, with the
  // repeated "a" kept.
  for (const Case& c : std::vector<Case>{
           {R"({"DisplayName":"Admin"})", "{}", R"({"DisplayName":1})"},
           {R"({"DisplayName":"Staff"})", R"({"DisplayName":"Staff"})", "{}"},
           {R"({"DisplayName":"ab"})", "{}", "{}"},                               // too short: ignored
           {R"({"DisplayName":"abcdefghijklmnopqrstuvwxyz12345"})", "{}", "{}"},  // 31 bytes: ignored
           {R"({"DisplayName":"abc"})", R"({"DisplayName":"abc"})", "{}"},
           {R"({"DisplayName":"abcdefghijklmnopqrstuvwxyz1234"})",
            R"({"DisplayName":"abcdefghijklmnopqrstuvwxyz1234"})", "{}"},
           // Applied changes are a map: keys in ascending byte order, whatever the request's order.
           {R"({"RemovedPermissions":["b"],"DisplayName":"Admin","Description":"","AddedPermissions":["a","a"],"X":1})",
            R"({"AddedPermissions":["a","a"],"Description":"","RemovedPermissions":["b"]})", R"({"DisplayName":1})"},
       }) {
    auto request = parse(R"({"RoleId":"r","Changes":)" + c.changes + "}");
    ASSERT_EQ(request.check, RoleUpdateCheck::Ok) << c.changes;
    auto update = accounts::DecideRoleUpdate(request, taken);
    EXPECT_EQ(base::MarshalJson(update.changes), c.applied) << c.changes;
    EXPECT_EQ(base::MarshalJson(update.result), c.result) << c.changes;
    // The optional and the map must agree, so a caller may rely on either to learn whether the
    // name changes.
    EXPECT_EQ(update.displayName.has_value(), update.changes.contains("DisplayName")) << c.changes;
  }
}

TEST(RoleChanges, PermissionListsAndTheRequestAsReceived) {
  auto request = parse(R"({"RoleId":"r","Changes":{"DisplayName":"ab","AddedPermissions":["admin_area.logs","x"]}})");
  auto update = accounts::DecideRoleUpdate(request, [](const std::string&) { return true; });
  EXPECT_EQ(update.addedPermissions, (std::vector<std::string>{"admin_area.logs", "x"}));
  EXPECT_TRUE(update.removedPermissions.empty());
  EXPECT_FALSE(update.description);
  // The role's users are sent the request's changes, the ignored display name included.
  EXPECT_EQ(base::MarshalJson(request.changes), R"({"DisplayName":"ab","AddedPermissions":["admin_area.logs","x"]})");
}

TEST(RoleChanges, MoveArithmetic) {
  struct Case {
    int64_t current;
    std::string direction;
    int64_t lastOrder;
    std::optional<int64_t> moved;
  };
  // Only a direction that truncates to 1 adds one; the others here take one away, so 1.7 moves 1
  // to 2 and 0.9 moves 1 to 0. A result outside 0 to lastOrder gives nullopt: 2 + 1 = 3 is past 2,
  // and 0 - 1 is below 0.
  for (const Case& c : std::vector<Case>{
           {0, "1", 2, 1},
           {1, "1", 2, 2},
           {2, "1", 2, std::nullopt},   // the last role cannot go further down
           {0, "-1", 2, std::nullopt},  // the first role cannot go further up
           {2, "-1", 2, 1},
           {2, "0", 2, 1},
           {2, "2", 2, 1},
           {1, "1.7", 2, 2},  // the fraction is dropped
           {1, "0.9", 2, 0},
           {1, "-0.5", 2, 0},
           {1, "1e300", 2, 0},
           {0, "1", -1, std::nullopt},  // no roles could be counted
       })
    EXPECT_EQ(accounts::MovedSortingOrder(c.current, boost::json::parse(c.direction), c.lastOrder), c.moved)
        << c.current << " " << c.direction;
}

}  // namespace
