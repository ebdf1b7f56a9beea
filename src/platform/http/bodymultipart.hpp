#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/body.hpp"

namespace http {

// A header value with parameters, such as `form-data; name="file"; filename="a.png"`.
struct HeaderValue {
  std::string value;                                            // the first item, trimmed and in lower case
  std::vector<std::pair<std::string, std::string>> parameters;  // names in lower case, quotes removed

  // The first parameter of that name (lower case); "" when absent.
  std::string_view Parameter(std::string_view name) const;
};

HeaderValue ParseHeaderValue(std::string_view text);

// Adds the fields and files of a "multipart/form-data" body whose Content-Type header is
// `contentType` to `out`. The error text when the boundary is missing or the body is malformed.
std::string DecodeMultipart(std::string_view contentType, std::string_view body, DecodedBody& out);

}  // namespace http
