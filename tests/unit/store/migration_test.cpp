/*
 * Tests how a table definition is compared with the columns the server reports and turned into one
 * SQL statement. An empty column list means the table does not exist and gives CREATE TABLE,
 * differences give a single ALTER TABLE, and a match gives no statement. Most tests start from
 * asCreated, which imitates the server's description of an up-to-date table, and then damage a
 * copy of it.
 */
#include "store/migration.hpp"

#include <gtest/gtest.h>

namespace {

using store::ExistingColumn;
using store::TableUpdateStatement;

TEST(ReportedColumnType, MatchesWhatTheServerShowsForEachDeclaredType) {
  // The server spells some types differently from the definition: integers gain a display width,
  // boolean becomes tinyint(1) and json appears as longtext. Comparing without this translation
  // would find differences in tables that are up to date.
  const std::pair<const char*, const char*> cases[] = {
      {"varchar(191)", "varchar(191)"},
      {"longtext", "longtext"},
      {"text", "text"},
      {"json", "longtext"},
      {"boolean", "tinyint(1)"},
      {"tinyint unsigned", "tinyint(3) unsigned"},
      {"tinyint", "tinyint(4)"},
      {"int", "int(11)"},
      {"bigint", "bigint(20)"},
      {"bigint unsigned", "bigint(20) unsigned"},
      {"datetime(3)", "datetime(3)"},
  };
  for (const auto& [declared, reported] : cases) EXPECT_EQ(store::ReportedColumnType(declared), reported);
}

// The table as the server describes it right after creating it from its definition.
std::vector<ExistingColumn> asCreated(const store::Table& table) {
  // Since json is reported as longtext, the third field is what tells a real json column from a
  // plain longtext one.
  std::vector<ExistingColumn> columns;
  for (const store::Column& c : table.columns)
    columns.push_back({std::string(c.name), store::ReportedColumnType(c.type), c.type == store::columntypes::Json});
  return columns;
}

TEST(TableUpdateStatement, LeavesEveryFreshlyCreatedTableAlone) {
  // Guards against a migration that would alter tables again at each start although nothing has
  // changed.
  for (const store::Table* table : store::AllTables)
    EXPECT_EQ(TableUpdateStatement(*table, asCreated(*table)), std::nullopt) << table->name;
}

TEST(TableUpdateStatement, CreatesAMissingTableWithItsPrimaryKey) {
  // The primary key is declared NOT NULL and the other columns NULL. The second table has no key,
  // so its statement has no PRIMARY KEY clause.
  EXPECT_EQ(TableUpdateStatement(store::UserSessionsTable, {}),
            "CREATE TABLE `user_sessions` (`id` varchar(191) NOT NULL, `id_for_deletion` longtext NULL, "
            "`user_id` longtext NULL, `user_agent` longtext NULL, `last_used` datetime(3) NULL, "
            "`expires_at` datetime(3) NULL, PRIMARY KEY (`id`)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
  EXPECT_EQ(TableUpdateStatement(store::RolePermissionsTable, {}),
            "CREATE TABLE `role_permissions` (`role_id` longtext NULL, `permission_id` longtext NULL) "
            "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
}

TEST(TableUpdateStatement, AddsMissingColumnsInPlaceAndKeepsForeignOnes) {
  std::vector<ExistingColumn> existing = asCreated(store::UsersTable);
  // The later position is erased first; removing id first would move email from position 4 to 3
  // and this line would delete its neighbour.
  existing.erase(existing.begin() + 4);  // email
  existing.erase(existing.begin());      // id
  existing.push_back({"handmade", "int(11)"});
  // New columns go to their place in the definition: id has nothing before it and gets FIRST,
  // email goes after username. The unknown column handmade does not appear in the statement, so it
  // is neither dropped nor changed.
  EXPECT_EQ(TableUpdateStatement(store::UsersTable, existing),
            "ALTER TABLE `users` ADD COLUMN `id` varchar(191) NOT NULL FIRST, "
            "ADD COLUMN `email` longtext NULL AFTER `username`");
}

TEST(TableUpdateStatement, ChangesColumnsWhoseTypeDiffers) {
  std::vector<ExistingColumn> existing = asCreated(store::GroupTasksTable);
  existing[6].columnType = "int(11)";  // current_tasks_step
  // The reported type is still longtext here, so the flag alone has to trigger the change back to
  // json.
  existing[9].jsonChecked = false;     // global_inputs as a plain longtext
  EXPECT_EQ(TableUpdateStatement(store::GroupTasksTable, existing),
            "ALTER TABLE `group_tasks` MODIFY COLUMN `current_tasks_step` tinyint unsigned NULL, "
            "MODIFY COLUMN `global_inputs` json NULL");

  std::vector<ExistingColumn> steps = asCreated(store::GroupTaskStepsTable);
  // text and longtext count as different types even though both hold text, so the column is
  // widened.
  steps[5].columnType = "text";  // log as an older schema had it
  EXPECT_EQ(TableUpdateStatement(store::GroupTaskStepsTable, steps),
            "ALTER TABLE `group_task_steps` MODIFY COLUMN `log` longtext NULL");
}

TEST(TableUpdateStatement, ComparesNamesAndTypesWithoutRegardToCase) {
  std::vector<ExistingColumn> existing = asCreated(store::RolesTable);
  // A different spelling such as ID or BIGINT(20) must not lead to a statement.
  existing[0].name = "ID";
  existing[4].columnType = "BIGINT(20)";
  EXPECT_EQ(TableUpdateStatement(store::RolesTable, existing), std::nullopt);
}

TEST(Tables, OnlyRolePermissionsLacksTheIdPrimaryKey) {
  for (const store::Table* table : store::AllTables) {
    // Compares addresses, so it recognises the table object itself and not its name.
    bool isRolePermissions = table == &store::RolePermissionsTable;
    for (size_t i = 0; i < table->columns.size(); ++i) {
      // Elsewhere the key is the first column and no other; the check below adds that this column
      // is called id.
      bool expectKey = !isRolePermissions && i == 0;
      EXPECT_EQ(table->columns[i].primaryKey, expectKey) << table->name << "." << table->columns[i].name;
    }
    if (!isRolePermissions) {
      EXPECT_EQ(table->columns[0].name, "id") << table->name;
    }
  }
}

}  // namespace
