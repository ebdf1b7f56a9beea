/*
 * Splits a multipart form body into fields and files, and parses header values with parameters.
 * DecodeMultipart walks from boundary to boundary, parsePart cuts the text between two of them
 * into headers and content, and addPart stores the outcome. ParseHeaderValue serves both the
 * boundary in the content type and the disposition of each part. Parts are views into the body,
 * and their text is copied only when it is stored.
 */
#include "platform/http/bodymultipart.hpp"

#include <algorithm>

#include "platform/http/request.hpp"

namespace http {

namespace {

constexpr std::string_view crlf = "\r\n";
constexpr size_t npos = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Changes only A to Z, whatever the locale; other bytes stay as they are.
std::string lowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The rest of the header value from the next ";" on (or nothing).
std::string_view fromNextSemicolon(std::string_view rest) {
  size_t semicolon = rest.find(';');
  return semicolon == npos ? std::string_view{} : rest.substr(semicolon);
}

// A parameter value at the start of `rest`, a token or a quoted string, and moves past it.
std::string takeParameterValue(std::string_view& rest) {
  rest = trim(rest);
  if (!rest.starts_with('"')) {
    std::string value(trim(rest.substr(0, rest.find(';'))));
    rest = fromNextSemicolon(rest);
    return value;
  }
  std::string value;
  size_t i = 1;
  for (; i < rest.size() && rest[i] != '"'; ++i) {
    // A backslash makes the next character literal, so an escaped quote does not end the value. A
    // ";" inside the quotes is plain text as well.
    if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
    value += rest[i];
  }
  // Without a closing quote i + 1 would lie past the end, where substr throws; min prevents that.
  // Text between the closing quote and the next ";" is dropped.
  rest = fromNextSemicolon(rest.substr(std::min(i + 1, rest.size())));
  return value;
}

// Holds views only, so the body must outlive it.
struct Part {
  std::vector<std::pair<std::string_view, std::string_view>> headers;
  std::string_view content;

  std::string_view Header(std::string_view name) const {
    for (const auto& [headerName, value] : headers)
      if (EqualsIgnoringCase(headerName, name)) return value;
    return {};
  }
};

// Splits the text between two boundary lines into its header lines and its content.
std::string parsePart(std::string_view raw, Part& part) {
  if (raw.starts_with(crlf)) {  // no headers at all
    part.content = raw.substr(crlf.size());
    return {};
  }
  size_t headersEnd = raw.find("\r\n\r\n");
  if (headersEnd == npos) return "multipart part without the end of its headers";
  part.content = raw.substr(headersEnd + 4);
  std::string_view block = raw.substr(0, headersEnd);
  while (!block.empty()) {
    // The last header line has no line break left, because the block was cut before the blank
    // line; npos then takes the rest.
    size_t lineEnd = block.find(crlf);
    std::string_view line = block.substr(0, lineEnd);
    block = lineEnd == npos ? std::string_view{} : block.substr(lineEnd + crlf.size());
    size_t colon = line.find(':');
    // Lines without a colon or without a name fail the whole body, and so does a folded line that
    // has no colon.
    if (colon == npos || colon == 0) return "malformed multipart part header";
    part.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return {};
}

void addPart(const Part& part, DecodedBody& out) {
  HeaderValue disposition = ParseHeaderValue(part.Header("Content-Disposition"));
  std::string_view name = disposition.Parameter("name");
  // A part that is no named form field carries nothing a handler could ask for.
  if (disposition.value != "form-data" || name.empty()) return;
  std::string_view fileName = disposition.Parameter("filename");
  // A part with an empty file name, as browsers send for a file input left blank, becomes a text
  // field.
  if (fileName.empty()) {
    out.fields.emplace(name, part.content);
    return;
  }
  out.files.push_back(
      {std::string(name), std::string(fileName), std::string(part.Header("Content-Type")), std::string(part.content)});
}

}  // namespace

// Names were stored in lower case, so the name asked for must be lower case too. An absent
// parameter and an empty one both give "".
std::string_view HeaderValue::Parameter(std::string_view name) const {
  for (const auto& [parameterName, value] : parameters)
    if (parameterName == name) return value;
  return {};
}

HeaderValue ParseHeaderValue(std::string_view text) {
  HeaderValue parsed;
  parsed.value = lowerAscii(trim(text.substr(0, text.find(';'))));
  // From here on rest is either empty or begins with ";", which the loop relies on when it removes
  // one character.
  std::string_view rest = fromNextSemicolon(text);
  while (!rest.empty()) {
    rest.remove_prefix(1);  // the ";"
    size_t end = rest.find_first_of("=;");
    std::string name = lowerAscii(trim(rest.substr(0, end)));
    if (end == npos || rest[end] == ';') {  // a parameter without a value is dropped
      rest = fromNextSemicolon(rest);
      continue;
    }
    rest.remove_prefix(end + 1);
    std::string value = takeParameterValue(rest);
    if (!name.empty()) parsed.parameters.emplace_back(std::move(name), std::move(value));
  }
  return parsed;
}

std::string DecodeMultipart(std::string_view contentType, std::string_view body, DecodedBody& out) {
  const std::string boundary(ParseHeaderValue(contentType).Parameter("boundary"));
  if (boundary.empty()) return "multipart body without a boundary";
  const std::string delimiter = "--" + boundary;
  // The line break before a boundary belongs to the boundary, so it is not counted as content.
  const std::string contentEnd = std::string(crlf) + delimiter;  // ends the content of every part

  size_t position = 0;  // just after a boundary
  // Only a boundary at the very start of the body may lack the line break before it.
  if (body.starts_with(delimiter)) {
    position = delimiter.size();
  } else if (size_t first = body.find(contentEnd); first != npos) {  // after a preamble
    position = first + contentEnd.size();
  } else {
    return "multipart body without its first boundary";
  }
  for (;;) {
    std::string_view rest = body.substr(position);
    if (rest.starts_with("--")) return {};  // the closing boundary; what follows is ignored
    size_t lineEnd = 0;
    while (lineEnd < rest.size() && isBlank(rest[lineEnd])) ++lineEnd;
    // Also refuses a longer word that merely begins with the boundary: for "ab", the line "--abc"
    // leaves a "c" here.
    if (rest.substr(lineEnd, crlf.size()) != crlf) return "malformed multipart boundary line";
    rest.remove_prefix(lineEnd + crlf.size());
    size_t partEnd = rest.find(contentEnd);
    if (partEnd == npos) return "multipart body ends before its closing boundary";
    Part part;
    if (std::string error = parsePart(rest.substr(0, partEnd), part); !error.empty()) return error;
    addPart(part, out);
    // rest is the tail of body, so the difference in size is its offset. With a body of 200 bytes,
    // a rest of 150, partEnd 40 and a contentEnd of 12 bytes, the next position is 50 + 40 + 12 =
    // 102.
    position = body.size() - rest.size() + partEnd + contentEnd.size();
  }
}

}  // namespace http
