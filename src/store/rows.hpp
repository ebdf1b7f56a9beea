#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database.hpp"
#include "store/outcome.hpp"

// Turning a statement's Result into a repository's Outcome.
namespace store {

inline Outcome<> Written(const Result& result) {
  if (!result.ok()) return Outcome<>::Failure(result.error);
  return Done{};
}

template <class FromRow>
auto AllRows(const Result& result, FromRow fromRow) -> Outcome<std::vector<decltype(fromRow(Row{}))>> {
  using Record = decltype(fromRow(Row{}));
  if (!result.ok()) return Outcome<std::vector<Record>>::Failure(result.error);
  std::vector<Record> records;
  records.reserve(result.rows.size());
  for (const Row& row : result.rows) records.push_back(fromRow(row));
  return records;
}

// The first row's record, or none when the statement found no row.
template <class FromRow>
auto FirstRow(const Result& result, FromRow fromRow) -> Outcome<std::optional<decltype(fromRow(Row{}))>> {
  using Record = decltype(fromRow(Row{}));
  if (!result.ok()) return Outcome<std::optional<Record>>::Failure(result.error);
  if (result.rows.empty()) return std::optional<Record>{};
  return std::optional<Record>{fromRow(result.rows.front())};
}

// The first column of every row as text.
inline Outcome<std::vector<std::string>> FirstColumn(const Result& result) {
  return AllRows(result, [](const Row& row) { return row.Text(0); });
}

}  // namespace store
