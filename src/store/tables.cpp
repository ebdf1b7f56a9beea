/*
 * Joins a table's column names, in declared order, into one comma-separated string.
 */
#include "store/tables.hpp"

namespace store {

std::string ColumnList(const Table& table) {
  std::string list;
  for (const Column& column : table.columns) {
    if (!list.empty()) list += ", ";
    list += column.name;
  }
  return list;
}

}  // namespace store
