/*
 * Describes the database schema as compile-time constants. Each array in tabledata lists one
 * table's columns, a Table pairs that array with the table's name, and AllTables collects the
 * tables for the schema update. ColumnList builds SELECT lists from the same arrays, so their
 * order also sets the position at which a value arrives in a row. Reordering or inserting a column
 * therefore has to go together with the code that reads and writes that record.
 */
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

namespace store {

// One column as the schema update creates it. Every column but the primary key is nullable.
struct Column {
  // Put into SQL as it stands, without quoting, so it must be a valid bare identifier.
  std::string_view name;
  std::string_view type;
  // The default lets ordinary columns be written with just a name and a type.
  bool primaryKey = false;
};

// A table and its columns in record field order (the order SELECTs read them back in).
struct Table {
  std::string_view name;
  // Does not own the columns: the array behind it must outlive the table, as the static arrays
  // below do. The length is taken from the array, so there is no count to keep in step.
  std::span<const Column> columns;
};

namespace columntypes {
// Bounded in length because MariaDB cannot use a whole longtext column as a primary key.
inline constexpr std::string_view Key = "varchar(191)";
inline constexpr std::string_view Text = "longtext";
// MariaDB stores json as longtext, so it is read back as text.
inline constexpr std::string_view Json = "json";
// MariaDB's name for tinyint(1): ResultRows treats it as an integer, so true arrives as the text
// "1".
inline constexpr std::string_view Bool = "boolean";
// Holds 0 to 255, which also bounds the step numbers and step counts stored with it.
inline constexpr std::string_view Uint8 = "tinyint unsigned";
inline constexpr std::string_view Int64 = "bigint";
inline constexpr std::string_view Uint64 = "bigint unsigned";
// Keeps milliseconds. FormatDateTime then writes three fraction digits: 45000 microseconds are
// padded to "045000" and cut to ".045".
inline constexpr std::string_view DateTime = "datetime(3)";
}  // namespace columntypes

namespace tabledata {
using namespace columntypes;
// Shared first entry of the tables that have an id, so the id is at position 0 in their rows.
inline constexpr Column idColumn{"id", Key, true};

inline constexpr Column users[] = {idColumn,
                                   {"role_id", Text},
                                   {"avatar", Text},
                                   {"username", Text},
                                   {"email", Text},
                                   {"password", Text},
                                   {"deactivated", Bool},
                                   {"last_online", DateTime},
                                   {"updated_at", DateTime},
                                   {"created_at", DateTime}};

inline constexpr Column userSessions[] = {idColumn,
                                          {"id_for_deletion", Text},
                                          {"user_id", Text},
                                          {"user_agent", Text},
                                          {"last_used", DateTime},
                                          {"expires_at", DateTime}};

inline constexpr Column groupTasks[] = {idColumn,
                                        {"creator_user_id", Text},
                                        {"category", Text},
                                        {"group_id", Text},
                                        {"group_name", Text},
                                        {"description", Text},
                                        {"current_tasks_step", Uint8},
                                        {"number_of_steps", Uint8},
                                        {"status", Uint8},
                                        {"global_inputs", Json},
                                        {"started_at", DateTime},
                                        {"ended_at", DateTime}};

// log, inputs and files are longtext: a step's output easily passes the 64 KiB of a text column.
inline constexpr Column groupTaskSteps[] = {idColumn,
                                            {"group_tasks_id", Text},
                                            {"creator_user_id", Text},
                                            {"step", Uint8},
                                            {"status", Uint8},
                                            {"log", Text},
                                            {"inputs", Text},
                                            {"files", Text},
                                            {"started_at", DateTime},
                                            {"ended_at", DateTime}};

// used_by_user_id is empty text, not necessarily null, once a scanner has been freed.
inline constexpr Column scanners[] = {idColumn,
                                      {"session", Text},
                                      {"name", Text},
                                      {"used_by_user_id", Text},
                                      {"user_agent", Text},
                                      {"last_used", DateTime},
                                      {"registered_at", DateTime}};

inline constexpr Column roles[] = {idColumn,
                                   {"master", Bool},
                                   {"display_name", Text},
                                   {"description", Text},
                                   {"sorting_order", Int64},
                                   {"updated_at", DateTime},
                                   {"created_at", DateTime}};

// Has no id and no primary key, so the same pair can be stored more than once and readers must
// cope with duplicates.
inline constexpr Column rolePermissions[] = {{"role_id", Text}, {"permission_id", Text}};

// usage_count may pass the signed 64-bit range: ResultRows fetches it as unsigned and casts it
// back before writing the digits, so large counts do not turn negative.
inline constexpr Column userApiKeys[] = {idColumn,
                                         {"token", Text},
                                         {"user_id", Text},
                                         {"name", Text},
                                         {"usage_count", Uint64},
                                         {"created_at", DateTime},
                                         {"last_used", DateTime}};

// created_at comes before updated_at here, the reverse of users and roles. Both have the same
// type, so mixing up their positions would raise no type error.
inline constexpr Column equipment[] = {
    idColumn, {"part_item_id", Text}, {"name", Text}, {"created_at", DateTime}, {"updated_at", DateTime}};

inline constexpr Column equipmentDocumentations[] = {
    idColumn, {"equipment_id", Text}, {"content", Text}, {"created_at", DateTime}, {"updated_at", DateTime}};
}  // namespace tabledata

// Being inline, each Table has one address across the whole program, so the pointers in AllTables
// mean the same object in each source file.
inline constexpr Table UsersTable{"users", tabledata::users};
inline constexpr Table UserSessionsTable{"user_sessions", tabledata::userSessions};
inline constexpr Table GroupTasksTable{"group_tasks", tabledata::groupTasks};
inline constexpr Table GroupTaskStepsTable{"group_task_steps", tabledata::groupTaskSteps};
inline constexpr Table ScannersTable{"scanners", tabledata::scanners};
inline constexpr Table RolesTable{"roles", tabledata::roles};
inline constexpr Table RolePermissionsTable{"role_permissions", tabledata::rolePermissions};
inline constexpr Table UserApiKeysTable{"user_api_keys", tabledata::userApiKeys};
inline constexpr Table EquipmentTable{"equipment", tabledata::equipment};
inline constexpr Table EquipmentDocumentationsTable{"equipment_documentations", tabledata::equipmentDocumentations};

// The order in which the schema update visits the tables.
inline constexpr std::array<const Table*, 10> AllTables = {
    &UsersTable, &UserSessionsTable,    &GroupTasksTable,  &GroupTaskStepsTable, &ScannersTable,
    &RolesTable, &RolePermissionsTable, &UserApiKeysTable, &EquipmentTable,      &EquipmentDocumentationsTable};

// "id, role_id, ...": the table's columns in order, for SELECT and INSERT lists.
std::string ColumnList(const Table& table);

}  // namespace store
