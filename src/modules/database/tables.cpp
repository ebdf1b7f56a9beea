/*
 * Joins a table's column names in their stored order, separated by ", ".
 */
#include "modules/database/tables.hpp"

namespace database {

std::string ColumnList(const Table& table) {
  std::string list;
  for (const Column& column : table.columns) {
    if (!list.empty()) list += ", ";
    list += column.name;
  }
  return list;
}

}  // namespace database
