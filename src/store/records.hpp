#pragma once

#include <string>

#include "records/equipment.hpp"
#include "records/grouptasks.hpp"
#include "records/roles.hpp"
#include "records/scanner.hpp"
#include "records/user.hpp"
#include "store/database.hpp"
#include "store/tables.hpp"

// Rows to records and back. Select the columns of a record with its column list
// ("SELECT " + UserColumns + " FROM users WHERE ...") and read each row with its xFromRow.
namespace store {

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

records::User UserFromRow(const Row& row);
records::UserSession UserSessionFromRow(const Row& row);
records::GroupTasks GroupTasksFromRow(Row&& row);
records::GroupTaskSteps GroupTaskStepsFromRow(Row&& row);
// Reads the row into a record that is kept from row to row: the texts of the two trade places, so
// that both keep their room and reading many rows allocates almost nothing.
void ReadGroupTaskSteps(Row& row, records::GroupTaskSteps& step);
records::Scanner ScannerFromRow(const Row& row);
records::Role RoleFromRow(const Row& row);
records::RolePermission RolePermissionFromRow(const Row& row);
records::UserApiKey UserApiKeyFromRow(const Row& row);
records::Equipment EquipmentFromRow(const Row& row);
records::EquipmentDocumentation EquipmentDocumentationFromRow(const Row& row);

// Inserts the whole record; a zero CreatedAt or UpdatedAt is written as the current time.
Result InsertUser(Database& db, const records::User& user);
Result InsertUserSession(Database& db, const records::UserSession& session);
Result InsertGroupTasks(Database& db, const records::GroupTasks& groupTask);
Result InsertGroupTaskSteps(Database& db, const records::GroupTaskSteps& step);
Result InsertScanner(Database& db, const records::Scanner& scanner);
Result InsertRole(Database& db, const records::Role& role);
Result InsertRolePermission(Database& db, const records::RolePermission& permission);
Result InsertUserApiKey(Database& db, const records::UserApiKey& apiKey);
Result InsertEquipment(Database& db, const records::Equipment& equipment);
Result InsertEquipmentDocumentation(Database& db, const records::EquipmentDocumentation& documentation);

}  // namespace store
