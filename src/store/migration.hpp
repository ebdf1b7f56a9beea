#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"
#include "store/tables.hpp"

namespace store {

// What the server reports as a column's COLUMN_TYPE for a declared type: "boolean" is
// "tinyint(1)", integers carry their display width, "json" is a "longtext" (with a check).
std::string ReportedColumnType(std::string_view declaredType);

// A column of an existing table as the server describes it.
struct ExistingColumn {
  std::string name;
  std::string columnType;
  bool jsonChecked = false;  // has the json_valid check that a json column carries
};

// The one statement that brings a table to its definition: CREATE TABLE when it has no
// columns yet, else one ALTER TABLE adding missing and changing differing columns (so a
// failure leaves the table as it was). Columns the definition lacks are kept. No statement when
// the table is up to date.
std::optional<std::string> TableUpdateStatement(const Table& table, const std::vector<ExistingColumn>& existing);

// Brings the tables up to date in order; a table that cannot be updated is logged and left.
void UpdateSchema(Database& db);

}  // namespace store
