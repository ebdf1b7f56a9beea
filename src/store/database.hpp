#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/time.hpp"
#include "settings/settings.hpp"

namespace store {

// A statement parameter. Times are written in the server's local zone; the zero time is
// written as the zero date.
using Param =
    std::variant<std::nullptr_t, std::string, std::string_view, const char*, int64_t, uint64_t, int, bool, base::Time>;

// One result row: every column as text (NULL is an empty optional), in the selected order.
struct Row {
  std::vector<std::optional<std::string>> values;

  // Text of column i; NULL reads as empty text.
  const std::string& Text(size_t i) const;
  // The text of column i moved out of the row (NULL reads as empty text).
  std::string TakeText(size_t i) { return std::move(values.at(i)).value_or(std::string{}); }
  // Trades the text of column i with `text` (NULL leaves `text` empty), so that both keep their room.
  void SwapText(size_t i, std::string& text);
  int64_t Int(size_t i) const;
  uint64_t Uint(size_t i) const;
  bool Bool(size_t i) const;
  base::Time Time(size_t i) const;
  bool IsNull(size_t i) const { return !values.at(i).has_value(); }
};

// Takes one row of a result; it may move the row's texts out.
using RowSink = std::function<void(Row&)>;

struct Result {
  std::string error;          // empty on success
  std::vector<Row> rows;      // none from QueryEach
  uint64_t affectedRows = 0;  // the rows read, for a statement with a result

  bool ok() const { return error.empty(); }
};

// The shared handle: a pool of connections, each statement prepared with its parameters
// bound (never spliced into the text). Safe for any number of threads at once.
class Database {
 public:
  Database();
  // Closes the pooled connections; no call may still be running.
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens the first connection (so a wrong host, login or database fails here) and keeps the
  // settings for more. Empty text on success, else the client's error text. `timeout` bounds
  // connecting, every read and write of a connection, and the wait for a free connection.
  std::string Open(const std::string& host, unsigned port, const std::string& user, const std::string& password,
                   const std::string& databaseName, std::chrono::seconds timeout);

  // Runs one statement on a pooled connection. Errors are returned, not logged: a server that
  // stops answering, or a pool that stays busy, is an error after the time limit. A connection
  // that lost its server (a timed-out one included) is dropped; the next call opens a new one.
  Result Query(std::string_view sql, const std::vector<Param>& params = {});

  // The same, handing the rows to onRow one at a time as they arrive from the server instead of
  // gathering them, all in one Row whose texts keep their room from row to row. onRow runs while
  // the call holds its connection (and the server waits for it to take the next rows), and on an
  // error some rows may already have been handed over.
  Result QueryEach(std::string_view sql, const std::vector<Param>& params, const RowSink& onRow);

  // Convenience for statements whose result set is not needed.
  Result Exec(std::string_view sql, const std::vector<Param>& params = {}) { return Query(sql, params); }

  struct PoolUse {
    size_t inUse = 0;    // connections checked out now
    uint64_t waits = 0;  // calls since the start that found every connection busy and waited
  };
  PoolUse Pool() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;  // made by Open
};

// Opens the database with these settings and brings the ten tables up to date; ends the process
// with the client's error text when the server cannot be reached.
void InitDatabase(Database& db, const settings::MariaDB& settings);

}  // namespace store
