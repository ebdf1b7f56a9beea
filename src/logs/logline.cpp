/*
 * Turns the text of one log line into an entry plus the first reason why part of it could not be
 * read. The line is parsed as JSON, then its members are read independently, so a failure in one
 * does not stop the others.
 */
#include "logs/logline.hpp"

#include "base/utils.hpp"
#include "logs/jsonfields.hpp"
#include "platform/json/parse.hpp"

namespace logs {

namespace {

std::optional<std::string> readTime(const boost::json::object& object, base::Time& out) {
  const boost::json::value* member = base::FindKey(object, "Time");
  if (!member || member->is_null()) return std::nullopt;
  if (member->is_string()) {
    if (auto time = base::ParseRfc3339(member->get_string())) {
      out = *time;
      return std::nullopt;
    }
  }
  // Reached both by a value that is not a string and by a string that does not parse; out is
  // untouched in either case.
  return std::string("\"Time\" is not an RFC 3339 date-time");
}

std::optional<std::string> readMessages(const boost::json::object& object,
                                        std::optional<std::vector<records::LogData>>& out) {
  const boost::json::value* member = base::FindKey(object, "Messages");
  if (!member || member->is_null()) return std::nullopt;
  if (!member->is_array()) return std::string("\"Messages\" is not an array");
  std::optional<std::string> firstError;
  // The list is created before its elements are read, so an empty array gives an empty list rather
  // than an unset one.
  auto& messages = out.emplace();
  for (const auto& item : member->get_array()) {
    // Added before the element is checked, so a null or unreadable element still keeps its place
    // in the order.
    auto& data = messages.emplace_back();
    std::optional<std::string> error;
    if (item.is_object()) {
      error = readTextMember(item.get_object(), "Type", data.Type);
      if (auto valueError = readTextMember(item.get_object(), "Value", data.Value); !error) error = valueError;
    } else if (!item.is_null()) {
      error = "an element of \"Messages\" is not an object";
    }
    if (!firstError) firstError = error;
  }
  return firstError;
}

}  // namespace

DecodedLogLine decodeLogLine(std::string_view line) {
  DecodedLogLine decoded;
  std::string parseError;
  std::optional<boost::json::value> root = json::Parse(line, parseError);
  if (!root) {
    decoded.error = std::move(parseError);
    return decoded;
  }
  if (root->is_null()) return decoded;
  if (!root->is_object()) {
    decoded.error = "a log line is not an object";
    return decoded;
  }
  const auto& object = root->get_object();
  records::LogMessage& entry = decoded.entry;
  // A braced list is evaluated left to right and in full before the loop starts, so with both Id
  // and Type bad, the Id reason is kept.
  for (auto error : {readUnsignedMember(object, "Id", entry.Id), readTime(object, entry.Time),
                     readUnsignedMember(object, "Type", entry.Type), readMessages(object, entry.Messages)}) {
    if (!decoded.error) decoded.error = error;
  }
  return decoded;
}

}  // namespace logs
