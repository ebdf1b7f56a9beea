#pragma once

#include <optional>
#include <string>

#include "modules/structs/api.hpp"
#include "modules/utils/validator.hpp"
#include "platform/http/body.hpp"
#include "platform/http/http.hpp"

// Reading and checking request records; each gives the refusal to answer with, or nothing.
namespace routers {

// Logs "Failed to parse body, err: ..." and answers 400 with the error text as a JSON string.
http::Response BodyParseFailure(const std::string& error);

// Logs "Failed to validate body, err: ..." with the failures and answers 400 "Bad Request".
http::Response BodyValidationFailure(const std::vector<utils::ErrorResponse>& failures);

// Decodes the body by its content type into the record.
template <class Record>
std::optional<http::Response> ParseBody(const http::Request& request, Record& record) {
  http::BodyDecoding decoded = http::DecodeBody(request);
  std::string error = decoded.ok() ? structs::ReadFields(decoded.body.fields, record) : decoded.error;
  if (error.empty()) return std::nullopt;
  return BodyParseFailure(error);
}

template <class Record>
std::optional<http::Response> ValidateBody(const Record& record) {
  if (auto failures = utils::ValidateStruct(record)) return BodyValidationFailure(*failures);
  return std::nullopt;
}

}  // namespace routers
