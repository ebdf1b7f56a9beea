// An HTTP request body: the first line of the input is the Content-Type header, the rest the
// body. Every decoded body is then read into each request record, keys in any letter case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/validator.hpp"
#include "platform/http/body.hpp"
#include "records/api.hpp"
#include "require.hpp"

namespace {

template <class Record>
void readRecord(const http::DecodedBody& body) {
  Record record;
  if (records::ReadFields(body.fields, record).empty()) (void)base::ValidateStruct(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  http::Request request;
  request.method = "POST";
  request.headers.emplace_back("Content-Type", std::string(input.substr(0, newline)));
  if (newline != std::string_view::npos) request.body = std::string(input.substr(newline + 1));

  http::BodyDecoding decoding = http::DecodeBody(request);
  if (!decoding.ok()) {
    fuzz::Require(decoding.body.fields.empty() && decoding.body.files.empty(), "a refused body yields nothing");
    return 0;
  }
  for (const http::UploadedFile& file : decoding.body.files) {
    fuzz::Require(decoding.body.File(file.fieldName) != nullptr, "every file can be found by its field name");
    fuzz::Require(file.content.size() <= request.body.size(), "a file is part of the body");
  }
  readRecord<records::UserLoginRequest>(decoding.body);
  readRecord<records::ScannerRequest>(decoding.body);
  readRecord<records::ScanResultRequest>(decoding.body);
  readRecord<records::ApiGroupTaskRequest>(decoding.body);
  readRecord<records::ApiEquipmentDocumentationRequest>(decoding.body);
  return 0;
}
