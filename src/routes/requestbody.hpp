#pragma once

#include <optional>
#include <string>

#include "base/validator.hpp"
#include "platform/http/body.hpp"
#include "platform/http/http.hpp"
#include "records/api.hpp"

// Reading and checking request records; each gives the refusal to answer with, or nothing.
namespace routes {

// Logs "Failed to parse body, err: ..." and answers 400 with the error text as a JSON string.
http::Response BodyParseFailure(const std::string& error);

// Logs "Failed to validate body, err: ..." with the failures and answers 400 "Bad Request".
http::Response BodyValidationFailure(const std::vector<base::ErrorResponse>& failures);

// Decodes the body by its content type into the record.
template <class Record>
std::optional<http::Response> ParseBody(const http::Request& request, Record& record) {
  http::BodyDecoding decoded = http::DecodeBody(request);
  std::string error = decoded.ok() ? records::ReadFields(decoded.body.fields, record) : decoded.error;
  if (error.empty()) return std::nullopt;
  return BodyParseFailure(error);
}

template <class Record>
std::optional<http::Response> ValidateBody(const Record& record) {
  if (auto failures = base::ValidateStruct(record)) return BodyValidationFailure(*failures);
  return std::nullopt;
}

}  // namespace routes
