#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"

namespace records {

inline constexpr uint8_t LogTypeInfo = 0;
inline constexpr uint8_t LogTypeError = 1;

// One key/value of a log entry.
struct LogData {
  std::string Type;
  std::string Value;
};

// One line of a log file. Messages is absent (null) when the entry carries no data.
struct LogMessage {
  uint16_t Id = 0;
  base::Time Time = base::ZeroTime;
  uint8_t Type = LogTypeInfo;
  std::optional<std::vector<LogData>> Messages;
};

// An entry as returned to readers, with its text from the catalogue.
struct LogMessageResponse {
  base::Time Time = base::ZeroTime;
  uint8_t Type = LogTypeInfo;
  std::string Message;
  std::optional<std::vector<records::LogData>> LogData;
};

// JSON with the field names as keys, in declaration order; absent lists are written as null.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const LogData& data);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const LogMessage& message);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const LogMessageResponse& response);

}  // namespace records
