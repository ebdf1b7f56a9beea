#pragma once

#include <mariadb/mysql.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/database.hpp"

namespace store {

// The rows of an executed statement's result, read one at a time into a Row that the
// caller keeps from row to row, so its texts keep their room. Integers and date-times are
// fetched in their binary form and written as text here, the same text the client library
// writes for a text column: its own conversion prints each value with printf, which was most of
// the cost of reading many rows.
class ResultRows {
 public:
  // Binds the result's columns (meta is the result's metadata: a stored result's carries each
  // column's longest value, a streamed one's none); on a failure Next returns false at once.
  ResultRows(MYSQL_STMT* stmt, MYSQL_RES* meta);

  // Reads the next row into row; false at the end or on an error (then error() tells it).
  bool Next(Row& row);
  const std::string& error() const { return error_; }

 private:
  enum class Kind { Text, Signed, Unsigned, DateTime };
  struct Column {
    Kind kind = Kind::Text;
    unsigned decimals = 0;  // fraction digits of a date-time
    std::string buffer;     // a text's bytes
    long long number = 0;
    MYSQL_TIME time{};
    unsigned long length = 0;
    my_bool null = 0;
  };

  void readText(unsigned index, std::string& value);
  // Gives the column room for at least `length` bytes from the next row on.
  void widen(unsigned index, unsigned long length);

  MYSQL_STMT* stmt_;
  std::vector<Column> columns_;
  std::vector<MYSQL_BIND> binds_;
  std::string error_;
};

// "YYYY-MM-DD HH:MM:SS" and, when decimals is 1 to 6, that many digits of the fraction after a
// dot: a date-time as the client library writes it as text. Writes into out, which holds 32
// characters, and returns the text.
std::string_view FormatDateTime(const MYSQL_TIME& time, unsigned decimals, char* out);

}  // namespace store
