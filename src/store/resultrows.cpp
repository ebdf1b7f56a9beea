#include "store/resultrows.hpp"

#include <algorithm>
#include <charconv>

namespace store {

namespace {

// Fixed-size values (numbers, date-times) fit; longer texts are sized from the stored result, or,
// streamed, from the longest seen so far.
constexpr unsigned long kMinTextBuffer = 64;

// A zero-filled column is shown padded, which only the library's own text conversion does.
bool isPlainInteger(const MYSQL_FIELD& field) {
  if (field.flags & ZEROFILL_FLAG) return false;
  switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
      return true;
    default:
      return false;
  }
}

bool isDateTime(const MYSQL_FIELD& field) {
  return field.type == MYSQL_TYPE_DATETIME || field.type == MYSQL_TYPE_TIMESTAMP;
}

// Exactly width digits of value, zero-padded on the left.
char* putDigits(char* out, unsigned long value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

}  // namespace

std::string_view FormatDateTime(const MYSQL_TIME& time, unsigned decimals, char* out) {
  char* end = putDigits(out, time.year, 4);
  *end++ = '-';
  end = putDigits(end, time.month, 2);
  *end++ = '-';
  end = putDigits(end, time.day, 2);
  *end++ = ' ';
  end = putDigits(end, time.hour, 2);
  *end++ = ':';
  end = putDigits(end, time.minute, 2);
  *end++ = ':';
  end = putDigits(end, time.second, 2);
  if (decimals >= 1 && decimals <= 6) {
    *end++ = '.';
    char fraction[6];
    putDigits(fraction, time.second_part, 6);
    end = std::copy_n(fraction, decimals, end);
  }
  return {out, static_cast<size_t>(end - out)};
}

ResultRows::ResultRows(MYSQL_STMT* stmt, MYSQL_RES* meta) : stmt_(stmt) {
  const unsigned count = mysql_num_fields(meta);
  const MYSQL_FIELD* fields = mysql_fetch_fields(meta);
  columns_.resize(count);
  binds_.resize(count);
  for (unsigned c = 0; c < count; ++c) {
    Column& column = columns_[c];
    MYSQL_BIND& bind = binds_[c];
    bind.length = &column.length;
    bind.is_null = &column.null;
    if (isPlainInteger(fields[c])) {
      column.kind = fields[c].flags & UNSIGNED_FLAG ? Kind::Unsigned : Kind::Signed;
      bind.buffer_type = MYSQL_TYPE_LONGLONG;
      bind.is_unsigned = column.kind == Kind::Unsigned;
      bind.buffer = &column.number;
    } else if (isDateTime(fields[c])) {
      column.kind = Kind::DateTime;
      column.decimals = fields[c].decimals;
      bind.buffer_type = MYSQL_TYPE_DATETIME;
      bind.buffer = &column.time;
      bind.buffer_length = sizeof column.time;
    } else {
      column.buffer.resize(std::max(fields[c].max_length, kMinTextBuffer));
      bind.buffer_type = MYSQL_TYPE_STRING;
      bind.buffer = column.buffer.data();
      bind.buffer_length = column.buffer.size();
    }
  }
  if (mysql_stmt_bind_result(stmt_, binds_.data())) error_ = mysql_stmt_error(stmt_);
}

bool ResultRows::Next(Row& row) {
  if (!error_.empty()) return false;
  int status = mysql_stmt_fetch(stmt_);
  if (status == MYSQL_NO_DATA) return false;
  if (status == 1) {
    error_ = mysql_stmt_error(stmt_);
    return false;
  }
  row.values.resize(columns_.size());
  for (unsigned c = 0; c < columns_.size(); ++c) {
    const Column& column = columns_[c];
    auto& value = row.values[c];
    if (column.null) {
      value.reset();
      continue;
    }
    if (!value) value.emplace();
    char digits[32];
    switch (column.kind) {
      case Kind::Text:
        readText(c, *value);
        break;
      case Kind::Signed:
        value->assign(digits, std::to_chars(digits, digits + sizeof digits, column.number).ptr);
        break;
      case Kind::Unsigned:
        value->assign(
            digits, std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long long>(column.number)).ptr);
        break;
      case Kind::DateTime:
        value->assign(FormatDateTime(column.time, column.decimals, digits));
        break;
    }
  }
  return error_.empty();
}

void ResultRows::readText(unsigned index, std::string& value) {
  const Column& column = columns_[index];
  if (column.length <= column.buffer.size()) {
    value.assign(column.buffer.data(), column.length);
    return;
  }
  // Longer than the buffer (MYSQL_DATA_TRUNCATED): read the column again at its full length.
  value.resize(column.length);
  MYSQL_BIND whole{};
  whole.buffer_type = MYSQL_TYPE_STRING;
  whole.buffer = value.data();
  whole.buffer_length = value.size();
  if (mysql_stmt_fetch_column(stmt_, &whole, index, 0)) error_ = mysql_stmt_error(stmt_);
  // A streamed result's columns have no known longest value: rows like this one fit from now on,
  // without a second read each.
  widen(index, column.length);
}

void ResultRows::widen(unsigned index, unsigned long length) {
  Column& column = columns_[index];
  // At least doubled, so that ever longer values rebind only a few times.
  column.buffer.resize(std::max<size_t>(length, 2 * column.buffer.size()));
  binds_[index].buffer = column.buffer.data();
  binds_[index].buffer_length = column.buffer.size();
  if (error_.empty() && mysql_stmt_bind_result(stmt_, binds_.data())) error_ = mysql_stmt_error(stmt_);
}

}  // namespace store
