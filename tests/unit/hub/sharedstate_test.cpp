/*
 * Checks that the permissions of a role are read through the given function at the first request
 * and remembered for later ones.
 */
#include "hub/sharedstate.hpp"

#include <gtest/gtest.h>

namespace {

TEST(SharedState, ReadsThePermissionsOfEachRoleOnce) {
  hub::SharedState shared("{}");
  std::vector<std::string> reads;
  // Notes the role of every call, so four requests for two roles must leave just two notes.
  auto read = [&](const std::string& roleId) {
    reads.push_back(roleId);
    return roleId == "admin" ? std::vector<std::string>{"a.one", "a.two"} : std::vector<std::string>{};
  };
  EXPECT_EQ(shared.PermissionsOf("admin", read), (std::vector<std::string>{"a.one", "a.two"}));
  EXPECT_EQ(shared.PermissionsOf("guest", read), std::vector<std::string>{});
  EXPECT_EQ(shared.PermissionsOf("admin", read), (std::vector<std::string>{"a.one", "a.two"}));
  EXPECT_EQ(shared.PermissionsOf("guest", read), std::vector<std::string>{});  // a role without any is known too
  EXPECT_EQ(reads, (std::vector<std::string>{"admin", "guest"}));
}

}  // namespace
