#pragma once

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace http {

struct Request {
  std::string method;  // as received, e.g. "GET"
  std::string target;  // raw request target, e.g. "/v1/log/?date=2024-01-31"
  std::string path;    // percent-decoded path without the query
  std::string body;
  std::string remoteAddress;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, names as sent
  std::unordered_map<std::string, std::string> params;       // path parameters by name
  std::string_view route;  // the pattern of the route that matched (it lives as long as the router); empty if none
  // What middleware found out about the request, in a type of the application's choosing.
  std::any context;

  // First value of the header whose name equals `name` in any letter case; "" when absent.
  std::string_view Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // First value of the query parameter, percent-decoded ("+" read as a space); empty when the
  // parameter is absent or the target cannot be parsed.
  std::optional<std::string> Query(std::string_view name) const;
};

// The percent-decoded path of a request target in origin or absolute form ("/" for an empty
// path); empty when the target is not a valid URI reference.
std::optional<std::string> DecodeTargetPath(std::string_view target);

// ASCII letter case is ignored; other bytes must be equal.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace http
