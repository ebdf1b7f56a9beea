#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/outcome.hpp"

// Turning a statement's Result into a repository's Outcome.
namespace store {

// A write, or a read that handed its rows on as they came (Database::QueryEach).
inline Outcome<> Written(const Result& result) {
  if (!result.ok()) return Outcome<>::Failure(result.error);
  return Done{};
}

// Each row is handed over whole (as an rvalue), so a mapping may move its texts out.
template <class FromRow>
auto AllRows(Result result, FromRow fromRow) -> Outcome<std::vector<decltype(fromRow(Row{}))>> {
  using Record = decltype(fromRow(Row{}));
  if (!result.ok()) return Outcome<std::vector<Record>>::Failure(result.error);
  std::vector<Record> records;
  records.reserve(result.rows.size());
  for (Row& row : result.rows) records.push_back(fromRow(std::move(row)));
  return records;
}

// The first row's record, or none when the statement found no row.
template <class FromRow>
auto FirstRow(Result result, FromRow fromRow) -> Outcome<std::optional<decltype(fromRow(Row{}))>> {
  using Record = decltype(fromRow(Row{}));
  if (!result.ok()) return Outcome<std::optional<Record>>::Failure(result.error);
  if (result.rows.empty()) return std::optional<Record>{};
  return std::optional<Record>{fromRow(std::move(result.rows.front()))};
}

// The first column of every row as text.
inline Outcome<std::vector<std::string>> FirstColumn(Result result) {
  return AllRows(std::move(result), [](const Row& row) { return row.Text(0); });
}

}  // namespace store
