#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

struct Response {
  unsigned status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;

  // Replaces every header of that name (letter case ignored) with one of the given value.
  void SetHeader(std::string name, std::string value);

  // Plain text whose body is the standard reason phrase of the status.
  static Response Status(unsigned status);
  static Response Text(unsigned status, std::string body);  // text/plain; charset=utf-8
  static Response Json(unsigned status, std::string json);  // application/json
};

// The standard reason phrase ("OK", "Not Found", "Request Entity Too Large", ...); "" for a
// status without one.
std::string_view ReasonPhrase(unsigned status);

// Thrown by a middleware or handler: answered as plain text with this status and the message.
struct Error : std::runtime_error {
  unsigned status;
  Error(unsigned status, const std::string& message);
};

}  // namespace http
