#pragma once

#include <boost/json/object.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/request.hpp"

namespace http {

// One file of a multipart form.
struct UploadedFile {
  std::string fieldName;
  std::string fileName;
  std::string contentType;  // the part's own Content-Type header as sent; "" when it has none
  std::string content;
};

// A request body in one shape for every content type: a JSON body is its object as sent; the
// fields of a form, a multipart form or a flat XML record are texts by name (the first of
// repeated names wins). Files of a multipart form are kept apart from its fields.
struct DecodedBody {
  boost::json::object fields;
  std::vector<UploadedFile> files;

  // The first file sent under the form field name (exact), nullptr when there is none.
  const UploadedFile* File(std::string_view fieldName) const;
};

struct BodyDecoding {
  DecodedBody body;
  std::string error;  // why the body could not be decoded; empty on success

  bool ok() const { return error.empty(); }
};

// Decodes the body by the media type of its Content-Type header (letter case and parameters
// aside): "application/json" (an object), "application/x-www-form-urlencoded",
// "multipart/form-data", "application/xml" or "text/xml" (the child elements of the root). Any
// other or a missing content type fails like a body that cannot be decoded.
BodyDecoding DecodeBody(const Request& request);

}  // namespace http
