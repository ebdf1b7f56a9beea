/*
 * Pins how the XY in a permission name is filled in with a category, and the order in which the
 * catalogue of permissions is built.
 */
#include "accounts/systempermissions.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ConvertXYPermission, ReplacesTheFirstXYWithTheLowerCaseCategory) {
  using accounts::ConvertXYPermission;
  EXPECT_EQ(ConvertXYPermission("group_tasks.overview.XY.view", "Production"), "group_tasks.overview.production.view");
  EXPECT_EQ(ConvertXYPermission("group_tasks.overview.XY.view", "PRODUCTION"), "group_tasks.overview.production.view");
  EXPECT_EQ(ConvertXYPermission("a.XY.b.XY", "Cat"), "a.cat.b.XY");
  // A name without XY comes back unchanged.
  EXPECT_EQ(ConvertXYPermission("admin_area.logs", "Cat"), "admin_area.logs");
}

TEST(GetSystemPermissions, FixedListThenFourPerCachedCategory) {
  auto catalogue = accounts::getSystemPermissions({"Production", "Lab"});
  // 15 fixed names, then 4 for each of 2 categories: indexes 15 to 18 belong to "Production", and
  // 19 begins "Lab".
  ASSERT_EQ(catalogue.size(), 15u + 8u);
  EXPECT_EQ(catalogue[0], "equipment_documentation.view");
  EXPECT_EQ(catalogue[14], "user_profile.api_keys");
  EXPECT_EQ(catalogue[15], "group_tasks.overview.production.new_task");
  EXPECT_EQ(catalogue[18], "group_tasks.overview.production.view");
  EXPECT_EQ(catalogue[19], "group_tasks.overview.lab.new_task");
}

}  // namespace
