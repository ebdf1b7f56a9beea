/*
 * Looks up headers, query parameters and the path of a request. Headers are searched one by one in
 * arrival order, while the query and path helpers parse the target anew on each call.
 */
#include "platform/http/request.hpp"

#include <boost/url/parse.hpp>

#include <algorithm>

namespace http {

namespace {

// Works on ASCII alone and ignores the locale, so bytes of UTF-8 text pass unchanged.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The pointer leads into request.headers and is valid until that list changes.
const std::string* findHeader(const Request& request, std::string_view name) {
  for (const auto& [headerName, value] : request.headers) {
    if (EqualsIgnoringCase(headerName, name)) return &value;
  }
  return nullptr;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// An absent header and one with an empty value look the same here; HasHeader tells them apart. The
// view shares the lifetime of the stored header.
std::string_view Request::Header(std::string_view name) const {
  const std::string* value = findHeader(*this, name);
  return value ? std::string_view(*value) : std::string_view();
}

bool Request::HasHeader(std::string_view name) const { return findHeader(*this, name) != nullptr; }

std::optional<std::string> Request::Query(std::string_view name) const {
  auto url = boost::urls::parse_uri_reference(target);
  if (!url) return std::nullopt;
  auto params = url->params();
  auto found = params.find(name);
  if (found == params.end()) return std::nullopt;
  return (*found).value;
}

std::optional<std::string> DecodeTargetPath(std::string_view target) {
  auto url = boost::urls::parse_uri_reference(target);
  if (!url) return std::nullopt;
  if (url->encoded_path().empty()) return std::string(1, '/');
  return url->path();
}

}  // namespace http
