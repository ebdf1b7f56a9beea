/*
 * Connects the SQL tables with the program's records: each record type has a column list for
 * SELECT, a reader for one row and an insert. A query is built from the column list, and the rows
 * it returns go one by one through the matching reader.
 */
#pragma once

#include <string>

#include "modules/database/database.hpp"
#include "modules/database/tables.hpp"
#include "modules/structs/equipment.hpp"
#include "modules/structs/grouptasks.hpp"
#include "modules/structs/roles.hpp"
#include "modules/structs/scanner.hpp"
#include "modules/structs/user.hpp"

// Rows to records and back. Select the columns of a record with its column list
// ("SELECT " + UserColumns + " FROM users WHERE ...") and read each row with its xFromRow.
namespace database {

// These strings are built from the table descriptions when the program starts, so a query using
// them follows a change to its table's columns. The names come without a table prefix, so a join
// of tables that share a column name cannot use the lists as they are.
inline const std::string UserColumns = ColumnList(UsersTable);
inline const std::string UserSessionColumns = ColumnList(UserSessionsTable);
inline const std::string GroupTasksColumns = ColumnList(GroupTasksTable);
inline const std::string GroupTaskStepsColumns = ColumnList(GroupTaskStepsTable);
inline const std::string ScannerColumns = ColumnList(ScannersTable);
inline const std::string RoleColumns = ColumnList(RolesTable);
inline const std::string RolePermissionColumns = ColumnList(RolePermissionsTable);
inline const std::string UserApiKeyColumns = ColumnList(UserApiKeysTable);
inline const std::string EquipmentColumns = ColumnList(EquipmentTable);
inline const std::string EquipmentDocumentationColumns = ColumnList(EquipmentDocumentationsTable);

// The readers take one existing row, so a caller expecting a single record must first check that
// the result has rows, as a query that matches nothing has none to pass.
structs::User UserFromRow(const Row& row);
structs::UserSession UserSessionFromRow(const Row& row);
structs::GroupTasks GroupTasksFromRow(const Row& row);
structs::GroupTaskSteps GroupTaskStepsFromRow(const Row& row);
structs::Scanner ScannerFromRow(const Row& row);
structs::Role RoleFromRow(const Row& row);
structs::RolePermission RolePermissionFromRow(const Row& row);
structs::UserApiKey UserApiKeyFromRow(const Row& row);
structs::Equipment EquipmentFromRow(const Row& row);
structs::EquipmentDocumentation EquipmentDocumentationFromRow(const Row& row);

// Inserts the whole record; a zero CreatedAt or UpdatedAt is written as the current time.
Result InsertUser(const structs::User& user);
// The outcome is in the returned Result; a caller that drops it cannot tell whether the row was
// stored.
Result InsertUserSession(const structs::UserSession& session);
Result InsertGroupTasks(const structs::GroupTasks& groupTask);
Result InsertGroupTaskSteps(const structs::GroupTaskSteps& step);
Result InsertScanner(const structs::Scanner& scanner);
Result InsertRole(const structs::Role& role);
Result InsertRolePermission(const structs::RolePermission& permission);
Result InsertUserApiKey(const structs::UserApiKey& apiKey);
Result InsertEquipment(const structs::Equipment& equipment);
Result InsertEquipmentDocumentation(const structs::EquipmentDocumentation& documentation);

}  // namespace database
