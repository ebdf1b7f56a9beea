/*
 * Tests how database rows become records. Rows carry no column names, so values are matched to
 * fields by position, and the column lists used in queries have to keep the same order. The tests
 * also fix how NULL, zero dates and text that is no number are read, and that a record used for a
 * second row keeps nothing from the first.
 */
#include "store/records.hpp"

#include <gtest/gtest.h>

#include "support/zoneoverride.hpp"

namespace {

// Builds a row from text values as the server would send them; an empty optional stands for NULL.
store::Row row(std::initializer_list<std::optional<std::string>> values) { return {values}; }

TEST(Records, ColumnListsFollowTheFieldOrder) {
  EXPECT_EQ(store::UserColumns,
            "id, role_id, avatar, username, email, password, deactivated, last_online, updated_at, "
            "created_at");
  EXPECT_EQ(store::RolePermissionColumns, "role_id, permission_id");
}

TEST(Records, ReadRowsAsTheServerReturnsThem) {
  // Times in rows carry no zone and are read as local time, so the zone is fixed for the test.
  // Berlin is one hour ahead of UTC in January, hence the +01:00 below; the fraction .250 is
  // printed as .25.
  timetest::ZoneOverride zone(timetest::Berlin);
  records::User user = store::UserFromRow(row({"u", "r", std::nullopt, "name", "e", "hash", "1",
                                               "0000-00-00 00:00:00.000", "2024-01-15 13:00:00.250", std::nullopt}));
  EXPECT_EQ(user.Id, "u");
  EXPECT_EQ(user.Avatar, "");
  EXPECT_TRUE(user.Deactivated);
  EXPECT_TRUE(base::IsZero(user.LastOnline));
  EXPECT_EQ(base::FormatRfc3339(user.UpdatedAt), "2024-01-15T13:00:00.25+01:00");
  EXPECT_TRUE(base::IsZero(user.CreatedAt));

  records::GroupTaskSteps step = store::GroupTaskStepsFromRow(
      row({"s", "g", "c", "255", "5", std::string(100000, 'x'), "[]", std::nullopt, std::nullopt, std::nullopt}));
  EXPECT_EQ(step.Step, 255);
  EXPECT_EQ(step.Status, 5);
  EXPECT_EQ(step.Log.size(), 100000u);
  EXPECT_EQ(step.Files, "");

  records::UserApiKey key =
      store::UserApiKeyFromRow(row({"k", "t", "u", "n", "18446744073709551615", std::nullopt, std::nullopt}));
  EXPECT_EQ(key.UsageCount, 18446744073709551615u);

  records::Role role = store::RoleFromRow(row({"r", "0", "d", "", "-7", std::nullopt, std::nullopt}));
  EXPECT_FALSE(role.Master);
  EXPECT_EQ(role.SortingOrder, -7);
}

TEST(Records, AReusedStepKeepsNothingOfTheRowBefore) {
  store::Row first = row({"s1", "g", "c", "2", "5", "log", "[1]", "[]", "2024-01-15 13:00:00.250", std::nullopt});
  store::Row second = row({"s2", std::nullopt, "", "0", "1", std::nullopt, std::nullopt, std::nullopt,
                           "0000-00-00 00:00:00.000", std::nullopt});
  records::GroupTaskSteps step;
  store::ReadGroupTaskSteps(first, step);
  // This field does not come from the row, so the next read has to clear it explicitly or the old
  // holder would appear on another step.
  step.LockedByUserId = "holder";  // merged in by the caller
  store::ReadGroupTaskSteps(second, step);
  EXPECT_EQ(step.Id, "s2");
  // The joined text is empty exactly when all six fields are empty.
  EXPECT_EQ(step.GroupTasksId + step.CreatorUserId + step.Log + step.Inputs + step.Files + step.LockedByUserId, "");
  EXPECT_EQ(step.Step, 0);
  EXPECT_EQ(step.Status, 1);
  EXPECT_TRUE(base::IsZero(step.StartedAt));
}

TEST(Records, NullAndNonNumericTextReadAsZero) {
  // One NULL, one text that is no number and one empty text; none of them raises an error, they
  // read as zero, false or the zero time.
  store::Row r = row({std::nullopt, "abc", ""});
  EXPECT_TRUE(r.IsNull(0));
  EXPECT_EQ(r.Text(0), "");
  EXPECT_EQ(r.Int(0), 0);
  EXPECT_EQ(r.Int(1), 0);
  EXPECT_FALSE(r.Bool(2));
  EXPECT_TRUE(base::IsZero(r.Time(1)));
}

}  // namespace
