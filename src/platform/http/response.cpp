/*
 * Builds responses and supplies the reason phrases for status codes. The factory functions set the
 * content type through SetHeader, which keeps a name unique whatever its letter case. The phrases
 * serve both as bodies made by Status and as the text of the status line.
 */
#include "platform/http/response.hpp"

#include "platform/http/request.hpp"

#include <algorithm>

namespace http {

namespace {

constexpr std::string_view textPlain = "text/plain; charset=utf-8";

}  // namespace

// The old entries are erased before the name is moved, since the comparison still reads it. The
// new header goes to the end of the list, so replacing one can change the order. Setting the same
// name twice leaves just the second value.
void Response::SetHeader(std::string name, std::string value) {
  std::erase_if(headers, [&](const auto& header) { return EqualsIgnoringCase(header.first, name); });
  headers.emplace_back(std::move(name), std::move(value));
}

// Status(404) has the body "Not Found"; a code unknown to ReasonPhrase gives an empty body.
Response Response::Status(unsigned status) { return Text(status, std::string(ReasonPhrase(status))); }

Response Response::Text(unsigned status, std::string body) {
  // The two empty braces are the headers and the file; with no file set, the text is what gets
  // sent.
  Response response{status, std::move(body), {}, {}};
  response.SetHeader("Content-Type", std::string(textPlain));
  return response;
}

Response Response::Json(unsigned status, std::string json) {
  Response response{status, std::move(json), {}, {}};
  response.SetHeader("Content-Type", "application/json");
  return response;
}

// The views point at string literals, so callers may keep them.
std::string_view ReasonPhrase(unsigned status) {
  switch (status) {
    case 100:
      return "Continue";
    case 101:
      return "Switching Protocols";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 406:
      return "Not Acceptable";
    case 408:
      return "Request Timeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "Length Required";
    case 412:
      return "Precondition Failed";
    // This phrase and those of 414 and 416 follow the wording of older HTTP standards. Status
    // sends them as body text, so changing one is visible to clients.
    case 413:
      return "Request Entity Too Large";
    case 414:
      return "Request URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 416:
      return "Requested Range Not Satisfiable";
    case 417:
      return "Expectation Failed";
    case 422:
      return "Unprocessable Entity";
    case 423:
      return "Locked";
    case 426:
      return "Upgrade Required";
    case 428:
      return "Precondition Required";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    case 505:
      return "HTTP Version Not Supported";
    // The empty result doubles as a signal: AppendResponseHead then looks for a phrase elsewhere.
    default:
      return "";
  }
}

// In status(status) the outer name is the member and the inner one the parameter. The message
// becomes what(), which the Responder sends to the client as the body.
Error::Error(unsigned status, const std::string& message) : std::runtime_error(message), status(status) {}

}  // namespace http
