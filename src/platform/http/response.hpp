#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

class OpenFile;  // platform/http/openfile.hpp

// Bytes of an open file that make up a response body.
struct FileContent {
  std::shared_ptr<const OpenFile> file;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct Response {
  unsigned status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // When set, the body is this part of a file, sent from it in bounded pieces; `body` is unused.
  std::optional<FileContent> file;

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
