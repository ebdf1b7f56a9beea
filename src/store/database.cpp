#include "store/database.hpp"

#include "store/resultrows.hpp"

#include <mariadb/errmsg.h>
#include <mariadb/mysql.h>
#include <mariadb/mysqld_error.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <variant>

namespace store {

namespace {

constexpr size_t kMaxConnections = 16;
// Longer than a short statement holds a connection on a busy machine, shorter than opening one
// and preparing its statements takes.
constexpr std::chrono::milliseconds kOpeningGrace{2};
// Statements built with a varying number of placeholders would otherwise pile up on the server.
constexpr size_t kMaxCachedStatements = 128;

// The zero date has to be storable, whatever the server's default mode says. TRADITIONAL goes
// too: the server lists it beside its parts and would bring NO_ZERO_DATE back with it.
constexpr const char* kAllowZeroDates =
    "SET SESSION sql_mode = TRIM(BOTH ',' FROM "
    "REPLACE(REPLACE(REPLACE(CONCAT(',', @@SESSION.sql_mode, ','), "
    "',NO_ZERO_IN_DATE,', ','), ',NO_ZERO_DATE,', ','), ',TRADITIONAL,', ','))";

bool isConnectionLost(unsigned error) {
  switch (error) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_COMMANDS_OUT_OF_SYNC:
    case ER_CONNECTION_KILLED:
      return true;
    default:
      return false;
  }
}

struct Connection {
  MYSQL* handle = nullptr;
  std::unordered_map<std::string, MYSQL_STMT*> statements;

  ~Connection() {
    closeStatements();
    if (handle) mysql_close(handle);
  }

  void closeStatements() {
    for (auto& [sql, stmt] : statements) mysql_stmt_close(stmt);
    statements.clear();
  }
};

struct Settings {
  std::string host;
  unsigned port = 0;
  std::string user;
  std::string password;
  std::string databaseName;
  std::chrono::seconds timeout{0};
};

// Parameters as Connector/C binds them; the texts and numbers live here while the statement runs.
class BoundParams {
 public:
  explicit BoundParams(const std::vector<Param>& params) : binds_(params.size()), numbers_(params.size()) {
    times_.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) std::visit([&](const auto& v) { bind(i, v); }, params[i]);
  }

  MYSQL_BIND* data() { return binds_.data(); }

 private:
  // Points at the caller's text, which outlives the statement call.
  void bindText(size_t i, std::string_view text) {
    binds_[i].buffer_type = MYSQL_TYPE_STRING;
    binds_[i].buffer = const_cast<char*>(text.data());
    binds_[i].buffer_length = text.size();
  }
  void bindNumber(size_t i, int64_t value, bool isUnsigned) {
    numbers_[i] = value;
    binds_[i].buffer_type = MYSQL_TYPE_LONGLONG;
    binds_[i].buffer = &numbers_[i];
    binds_[i].is_unsigned = isUnsigned;
  }

  void bind(size_t i, std::nullptr_t) { binds_[i].buffer_type = MYSQL_TYPE_NULL; }
  void bind(size_t i, const std::string& v) { bindText(i, v); }
  void bind(size_t i, std::string_view v) { bindText(i, v); }
  void bind(size_t i, const char* v) { bindText(i, v ? v : ""); }
  void bind(size_t i, int64_t v) { bindNumber(i, v, false); }
  void bind(size_t i, uint64_t v) { bindNumber(i, static_cast<int64_t>(v), true); }
  void bind(size_t i, int v) { bindNumber(i, v, false); }
  void bind(size_t i, bool v) { bindNumber(i, v ? 1 : 0, false); }
  void bind(size_t i, base::Time v) { bindText(i, times_.emplace_back(base::FormatDatabaseTime(v))); }

  std::vector<MYSQL_BIND> binds_;
  std::vector<int64_t> numbers_;
  std::vector<std::string> times_;  // reserved up front, so the pointers handed out stay valid
};

std::string statementError(MYSQL_STMT* stmt) { return mysql_stmt_error(stmt); }

}  // namespace

struct Database::Impl {
  Settings settings;
  std::mutex mutex;
  std::condition_variable released;
  std::vector<std::unique_ptr<Connection>> idle;
  size_t open = 0;  // idle plus checked out, and the one being opened
  bool opening = false;
  uint64_t waits = 0;

  // A new connection, or the client's error text.
  std::variant<std::unique_ptr<Connection>, std::string> connect() {
    auto connection = std::make_unique<Connection>();
    connection->handle = mysql_init(nullptr);
    if (!connection->handle) return std::string("Failed to allocate a database connection");
    MYSQL* handle = connection->handle;
    unsigned protocol = MYSQL_PROTOCOL_TCP;  // also for "localhost", which would pick the socket
    mysql_optionsv(handle, MYSQL_OPT_PROTOCOL, &protocol);
    mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A server that accepts but stops answering must not hold a caller (or the hub) forever.
    const auto timeoutSeconds = static_cast<unsigned>(settings.timeout.count());
    mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeoutSeconds);
    mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &timeoutSeconds);
    mysql_optionsv(handle, MYSQL_OPT_WRITE_TIMEOUT, &timeoutSeconds);
    mysql_optionsv(handle, MYSQL_INIT_COMMAND, kAllowZeroDates);
    if (!mysql_real_connect(handle, settings.host.c_str(), settings.user.c_str(), settings.password.c_str(),
                            settings.databaseName.c_str(), settings.port, nullptr, 0))
      return std::string(mysql_error(handle));
    return connection;
  }

  // A connection for this statement (none for the first connection).
  std::variant<std::unique_ptr<Connection>, std::string> checkOut(const std::string& sql) {
    std::unique_lock lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = now + settings.timeout;
    auto idleOne = [&] { return !idle.empty(); };
    // While every open connection is busy, one is usually given back sooner than a new one would
    // open and prepare its statements, so a burst of short calls is served by the connections
    // there are: one opened for a moment's burst would hold its memory here and on the server for
    // as long as the pool lives. Only a longer wait opens another, one at a time.
    if (open > 0) released.wait_until(lock, std::min(deadline, now + kOpeningGrace), idleOne);
    if (idle.empty() && open == kMaxConnections) ++waits;
    if (!released.wait_until(lock, deadline, [&] { return idleOne() || (!opening && open < kMaxConnections); }))
      return std::string("Timed out waiting for a free database connection");
    if (!idle.empty()) return takeIdle(sql);
    ++open;
    opening = true;
    lock.unlock();
    auto connected = connect();
    lock.lock();
    opening = false;
    if (std::holds_alternative<std::string>(connected)) --open;
    lock.unlock();
    // A caller still waiting may open the next one.
    released.notify_all();
    return connected;
  }

  // The idle connection given back last among those that have this statement prepared, else the
  // one given back last: each statement a connection prepares holds about 20 KiB in the client
  // library for as long as the pool lives, so a statement is prepared on another connection only
  // when those that have it are busy.
  std::unique_ptr<Connection> takeIdle(const std::string& sql) {
    auto prepared = std::find_if(idle.rbegin(), idle.rend(),
                                 [&](const auto& connection) { return connection->statements.contains(sql); });
    auto chosen = prepared == idle.rend() ? std::prev(idle.end()) : std::prev(prepared.base());
    auto connection = std::move(*chosen);
    idle.erase(chosen);
    return connection;
  }

  void giveBack(std::unique_ptr<Connection> connection) {
    {
      std::lock_guard lock(mutex);
      idle.push_back(std::move(connection));
    }
    released.notify_one();
  }

  void drop() {
    {
      std::lock_guard lock(mutex);
      --open;
    }
    released.notify_one();
  }

  // The connection's prepared statement for this text, prepared on first use.
  MYSQL_STMT* statement(Connection& connection, const std::string& sql, std::string& error) {
    if (auto it = connection.statements.find(sql); it != connection.statements.end()) return it->second;
    if (connection.statements.size() >= kMaxCachedStatements) connection.closeStatements();
    MYSQL_STMT* stmt = mysql_stmt_init(connection.handle);
    if (!stmt) {
      error = mysql_error(connection.handle);
      return nullptr;
    }
    my_bool updateMaxLength = 1;
    mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size())) {
      error = statementError(stmt);
      mysql_stmt_close(stmt);
      return nullptr;
    }
    connection.statements.emplace(sql, stmt);
    return stmt;
  }

  // Runs one statement and hands its rows to onRow one at a time, in one reused Row; errorCode
  // tells a lost connection from a failed statement. A streamed result is read from the server
  // as onRow takes its rows, so the server sends the next rows while onRow works on these, and
  // the result is never held whole on the client; a stored one is read whole first.
  Result run(Connection& connection, const std::string& sql, const std::vector<Param>& params, const RowSink& onRow,
             bool streamed, unsigned& errorCode) {
    Result result;
    MYSQL_STMT* stmt = statement(connection, sql, result.error);
    if (!stmt) {
      errorCode = mysql_errno(connection.handle);
      return result;
    }
    if (mysql_stmt_param_count(stmt) != params.size()) {
      result.error = "Statement expects " + std::to_string(mysql_stmt_param_count(stmt)) + " parameters, got " +
                     std::to_string(params.size());
      return result;
    }
    BoundParams bound(params);
    if ((!params.empty() && mysql_stmt_bind_param(stmt, bound.data())) || mysql_stmt_execute(stmt)) {
      result.error = statementError(stmt);
      errorCode = mysql_stmt_errno(stmt);
      return result;
    }
    if (mysql_stmt_field_count(stmt) == 0) {
      result.affectedRows = mysql_stmt_affected_rows(stmt);
      return result;
    }
    if (!streamed && mysql_stmt_store_result(stmt)) {
      result.error = statementError(stmt);
    } else {
      // Read after storing, the metadata carries each column's longest value.
      MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
      ResultRows rows(stmt, meta);
      Row row;
      while (rows.Next(row)) {
        onRow(row);
        ++result.affectedRows;
      }
      result.error = rows.error();
      mysql_free_result(meta);
    }
    if (!result.ok()) errorCode = mysql_stmt_errno(stmt);
    // Also reads and drops what a streamed result had left unread.
    mysql_stmt_free_result(stmt);
    return result;
  }

  // One statement on a pooled connection.
  Result query(std::string_view sql, const std::vector<Param>& params, const RowSink& onRow, bool streamed) {
    const std::string text(sql);
    auto checkedOut = checkOut(text);
    if (auto* error = std::get_if<std::string>(&checkedOut)) return Result{*error, {}, 0};
    auto connection = std::move(std::get<std::unique_ptr<Connection>>(checkedOut));
    unsigned errorCode = 0;
    Result result = run(*connection, text, params, onRow, streamed, errorCode);
    // After a lost connection the library at times reports the loss, and every later statement on
    // the connection, by its text alone: a failure without a number is taken for one too.
    if (!result.ok() && (errorCode == 0 || isConnectionLost(errorCode))) {
      connection.reset();
      drop();
    } else {
      giveBack(std::move(connection));
    }
    return result;
  }
};

const std::string& Row::Text(size_t i) const {
  static const std::string empty;
  const auto& value = values.at(i);
  return value ? *value : empty;
}

void Row::SwapText(size_t i, std::string& text) {
  if (auto& value = values.at(i))
    value->swap(text);
  else
    text.clear();
}

namespace {
template <class Number>
Number parseNumber(const std::string& text) {
  Number n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return n;
}
}  // namespace

int64_t Row::Int(size_t i) const { return parseNumber<int64_t>(Text(i)); }
uint64_t Row::Uint(size_t i) const { return parseNumber<uint64_t>(Text(i)); }
bool Row::Bool(size_t i) const { return Int(i) != 0; }
base::Time Row::Time(size_t i) const { return base::ParseDatabaseTime(Text(i)); }

Database::Database() = default;
Database::~Database() = default;

std::string Database::Open(const std::string& host, unsigned port, const std::string& user, const std::string& password,
                           const std::string& databaseName, std::chrono::seconds timeout) {
  // Called on the main thread before any other: the library's global set-up is not thread-safe.
  static const bool libraryReady = mysql_library_init(0, nullptr, nullptr) == 0;
  if (!libraryReady) return "Failed to initialise the database client library";
  if (!impl_) impl_ = std::make_unique<Impl>();
  impl_->settings = Settings{host, port, user, password, databaseName, timeout};
  auto first = impl_->checkOut({});
  if (auto* error = std::get_if<std::string>(&first)) return *error;
  impl_->giveBack(std::move(std::get<std::unique_ptr<Connection>>(first)));
  return {};
}

Result Database::Query(std::string_view sql, const std::vector<Param>& params) {
  if (!impl_) return Result{"Database is not open", {}, 0};
  std::vector<Row> rows;
  // Each row is moved into the list whole; the reused row then starts afresh.
  Result result = impl_->query(
      sql, params, [&](Row& row) { rows.push_back(std::move(row)); }, false);
  if (result.ok()) result.rows = std::move(rows);
  return result;
}

Result Database::QueryEach(std::string_view sql, const std::vector<Param>& params, const RowSink& onRow) {
  if (!impl_) return Result{"Database is not open", {}, 0};
  return impl_->query(sql, params, onRow, true);
}

Database::PoolUse Database::Pool() const {
  if (!impl_) return {};
  std::lock_guard lock(impl_->mutex);
  return {.inUse = impl_->open - impl_->idle.size(), .waits = impl_->waits};
}

}  // namespace store
