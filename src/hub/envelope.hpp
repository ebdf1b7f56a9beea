#pragma once

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hub {

// One command from a dashboard: {"Cmd": integer, "Body": object}. The two envelope keys are
// matched in any letter case; an absent (or null) "Cmd" reads as 0, an absent "Body" as empty.
struct ReceivedMessage {
  int64_t Cmd = 0;
  boost::json::object Body;
};

// The envelope of one text frame, or no message and the reason in `error`.
std::optional<ReceivedMessage> ParseReceivedMessage(std::string_view text, std::string& error);

// The message as JSON text for the console, without the password fields of commands 6 and 12.
std::string DescribeForLog(const ReceivedMessage& message);

}  // namespace hub
