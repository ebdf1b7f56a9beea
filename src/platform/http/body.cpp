/*
 * Turns a request body into fields and files, choosing the decoder by the media type of the
 * request. The decoders fill the same DecodedBody and return an error text that is empty on
 * success. JSON, forms and XML are decoded here, and multipart bodies are passed to
 * DecodeMultipart. After an error DecodeBody clears the result.
 */
#include "platform/http/body.hpp"

#include <fmt/format.h>

#include <pugixml.hpp>

#include "platform/http/bodymultipart.hpp"
#include "platform/json/parse.hpp"

namespace http {

namespace {

std::string decodeJson(std::string_view body, DecodedBody& out) {
  std::string error;
  std::optional<boost::json::value> value = json::Parse(body, error);
  if (!value) return error;
  if (!value->is_object()) return "JSON body is not an object";
  out.fields = std::move(value->as_object());
  return {};
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form encoding: "%XX" escapes and "+" for a space. False on a broken escape.
bool formUnescape(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      // Both digits must lie inside the text: "%41" passes and gives 4 * 16 + 1 = 65, an "A",
      // while "%4" is refused.
      if (i + 2 >= text.size()) return false;
      int high = hexValue(text[i + 1]);
      int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return false;
      out += static_cast<char>(high * 16 + low);
      i += 2;
    }
  }
  return true;
}

std::string decodeForm(std::string_view body, DecodedBody& out) {
  while (!body.empty()) {
    size_t ampersand = body.find('&');
    std::string_view pair = body.substr(0, ampersand);
    body = ampersand == std::string_view::npos ? std::string_view{} : body.substr(ampersand + 1);
    // Skips the gaps left by doubled or trailing "&", as in "a=1&&b=2".
    if (pair.empty()) continue;
    size_t equals = pair.find('=');
    std::string key, value;
    // The pair is split at its first "=" before unescaping, so an escaped "%3D" stays part of the
    // text. "a=b=c" gives "b=c" for "a", and a bare "a" gives an empty text.
    if (!formUnescape(pair.substr(0, equals), key) ||
        (equals != std::string_view::npos && !formUnescape(pair.substr(equals + 1), value))) {
      return "invalid escape in form body: " + std::string(pair.substr(0, 64));
    }
    // emplace leaves an existing key alone, which makes the first of repeated names win.
    out.fields.emplace(key, value);
  }
  return {};
}

// A flat record: the text of each child element of the root, by element name.
std::string decodeXml(std::string_view body, DecodedBody& out) {
  pugi::xml_document document;
  pugi::xml_parse_result result = document.load_buffer(body.data(), body.size());
  if (!result) return fmt::format("XML error at byte {}: {}", result.offset, result.description());
  for (pugi::xml_node child : document.document_element().children()) {
    // Comments and loose text under the root are skipped. text() reads only text directly inside
    // the child, so a child holding just further elements gives "".
    if (child.type() == pugi::node_element) out.fields.emplace(child.name(), child.text().get());
  }
  return {};
}

}  // namespace

// The pointer leads into files, so it holds only as long as that vector is neither changed nor
// destroyed.
const UploadedFile* DecodedBody::File(std::string_view fieldName) const {
  for (const UploadedFile& file : files)
    if (file.fieldName == fieldName) return &file;
  return nullptr;
}

BodyDecoding DecodeBody(const Request& request) {
  BodyDecoding decoding;
  std::string_view contentType = request.Header("Content-Type");
  // ParseHeaderValue lowers the letter case and cuts off the parameters, so plain comparisons are
  // enough below.
  const std::string mediaType = ParseHeaderValue(contentType).value;
  std::string& error = decoding.error;
  if (mediaType == "application/json")
    error = decodeJson(request.body, decoding.body);
  else if (mediaType == "application/x-www-form-urlencoded")
    error = decodeForm(request.body, decoding.body);
  else if (mediaType == "multipart/form-data")
    error = DecodeMultipart(contentType, request.body, decoding.body);
  else if (mediaType == "application/xml" || mediaType == "text/xml")
    error = decodeXml(request.body, decoding.body);
  else
    error = mediaType.empty() ? "request without a content type" : "unsupported content type " + mediaType;
  if (!error.empty()) decoding.body = {};  // nothing half-decoded reaches a handler
  return decoding;
}

}  // namespace http
