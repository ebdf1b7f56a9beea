#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "records/log.hpp"

namespace logs {

// One line of a log file read back. Members decode one by one: a member that cannot be read is
// left empty and the first such reason is kept in error, so a damaged line still yields what it
// holds (a blank or broken line gives id 0, the zero time and no data).
struct DecodedLogLine {
  records::LogMessage entry;
  std::optional<std::string> error;
};
DecodedLogLine decodeLogLine(std::string_view line);

}  // namespace logs
