/*
 * Compares the declared tables with what information_schema reports and issues at most one CREATE
 * or ALTER per table. UpdateSchema reads a table's columns, hands them to TableUpdateStatement,
 * and executes the text it returns, if there is one. The comparison works on type text, so
 * declared types are first translated into the server's spelling; a wrong translation would cause
 * the same MODIFY on each start.
 */
#include "store/migration.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <variant>

#include "base/utils.hpp"
#include "store/database.hpp"

namespace store {

namespace {

// Display widths the server shows for integer types declared without one.
struct IntegerWidth {
  std::string_view type;
  int width;
  // Without a sign the width is often one less: tinyint needs four characters for -128 but three
  // for 255. For bigint both come to 20.
  int unsignedWidth;
};
constexpr IntegerWidth kIntegerWidths[] = {
    {"tinyint", 4, 3}, {"smallint", 6, 5}, {"mediumint", 9, 8}, {"int", 11, 10}, {"bigint", 20, 20}};

// The leading space belongs to the suffix, so cutting it from "int unsigned" leaves exactly "int"
// for the width lookup.
constexpr std::string_view kUnsignedSuffix = " unsigned";

std::string quoted(std::string_view name) { return "`" + std::string(name) + "`"; }

std::string columnDefinition(const Column& column) {
  return quoted(column.name) + " " + std::string(column.type) + (column.primaryKey ? " NOT NULL" : " NULL");
}

// A json column is reported as longtext, so the type alone cannot tell it from a plain longtext
// one; the json_valid check decides.
bool typeMatches(const Column& column, const ExistingColumn& existing) {
  if (!base::EqualFold(existing.columnType, ReportedColumnType(column.type))) return false;
  return column.type != columntypes::Json || existing.jsonChecked;
}

// Expects at least one column. A table t with the key column id becomes "CREATE TABLE `t` (`id`
// ... NOT NULL, PRIMARY KEY (`id`))"; several key columns form one composite key.
std::string createStatement(const Table& table) {
  std::string sql = "CREATE TABLE " + quoted(table.name) + " (";
  std::string primaryKey;
  for (const Column& column : table.columns) {
    sql += columnDefinition(column) + ", ";
    if (column.primaryKey) primaryKey += (primaryKey.empty() ? "" : ", ") + quoted(column.name);
  }
  // Each column left a trailing ", " behind: the PRIMARY KEY clause uses it as its separator, and
  // without a key it has to be cut off.
  if (primaryKey.empty())
    sql.resize(sql.size() - 2);
  else
    sql += "PRIMARY KEY (" + primaryKey + ")";
  return sql + ") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
}

// The table's columns as the server has them, or the error text.
std::variant<std::vector<ExistingColumn>, std::string> readColumns(Database& db, std::string_view table) {
  // A table that does not exist gives no rows here, not an error, and the empty list later selects
  // CREATE TABLE.
  Result columns = db.Query(
      "SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS "
      "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
      {table});
  if (!columns.ok()) return columns.error;
  Result checks = db.Query(
      "SELECT CHECK_CLAUSE FROM information_schema.CHECK_CONSTRAINTS "
      "WHERE CONSTRAINT_SCHEMA = DATABASE() AND TABLE_NAME = ?",
      {table});
  if (!checks.ok()) return checks.error;

  std::vector<ExistingColumn> existing;
  for (const Row& row : columns.rows) {
    ExistingColumn& column = existing.emplace_back(ExistingColumn{row.Text(0), row.Text(1)});
    // Must have the form in which the server lists the clause, backticks included, or a json
    // column would be modified again at each start.
    const std::string jsonCheck = "json_valid(" + quoted(column.name) + ")";
    column.jsonChecked = std::any_of(checks.rows.begin(), checks.rows.end(),
                                     [&](const Row& check) { return base::EqualFold(check.Text(0), jsonCheck); });
  }
  return existing;
}

}  // namespace

// For "int unsigned" the base is "int" and the width 10, giving "int(10) unsigned". Types outside
// the table, such as "varchar(36)", are returned unchanged.
std::string ReportedColumnType(std::string_view declaredType) {
  if (declaredType == columntypes::Bool) return "tinyint(1)";
  if (declaredType == columntypes::Json) return "longtext";
  bool isUnsigned = declaredType.ends_with(kUnsignedSuffix);
  std::string_view base =
      isUnsigned ? declaredType.substr(0, declaredType.size() - kUnsignedSuffix.size()) : declaredType;
  for (const IntegerWidth& integer : kIntegerWidths) {
    if (base != integer.type) continue;
    int width = isUnsigned ? integer.unsignedWidth : integer.width;
    return std::string(base) + "(" + std::to_string(width) + ")" + (isUnsigned ? std::string(kUnsignedSuffix) : "");
  }
  return std::string(declaredType);
}

// With id and c present and id, b, c declared, the result is one ADD COLUMN for b with AFTER `id`.
std::optional<std::string> TableUpdateStatement(const Table& table, const std::vector<ExistingColumn>& existing) {
  if (existing.empty()) return createStatement(table);

  std::string changes;
  const Column* previous = nullptr;
  for (const Column& column : table.columns) {
    auto found = std::find_if(existing.begin(), existing.end(), [&](const ExistingColumn& e) {
      return base::EqualFold(e.name, column.name);  // column names ignore case on the server
    });
    std::string change;
    if (found == existing.end())
      change = "ADD COLUMN " + columnDefinition(column) + (previous ? " AFTER " + quoted(previous->name) : " FIRST");
    else if (!typeMatches(column, *found))
      change = "MODIFY COLUMN " + columnDefinition(column);
    if (!change.empty()) changes += (changes.empty() ? "" : ", ") + change;
    // Advances for unchanged columns too, so AFTER names the declared neighbour. That neighbour
    // may itself be added earlier in the same ALTER, as the changes are listed in declared order.
    previous = &column;
  }
  if (changes.empty()) return std::nullopt;
  return "ALTER TABLE " + quoted(table.name) + " " + changes;
}

void UpdateSchema(Database& db) {
  for (const Table* table : AllTables) {
    auto columns = readColumns(db, table->name);
    std::string error;
    // A failed read must stay apart from an empty column list, which would be taken for a missing
    // table and answered with CREATE TABLE.
    if (auto* readError = std::get_if<std::string>(&columns)) {
      error = *readError;
    } else if (auto statement = TableUpdateStatement(*table, std::get<0>(columns))) {
      error = db.Exec(*statement).error;
    }
    if (!error.empty()) spdlog::error("Failed to update database table {}: {}", table->name, error);
  }
}

}  // namespace store
