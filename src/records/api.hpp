#pragma once

#include <boost/json/fwd.hpp>
#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/validator.hpp"

// Request and response bodies of the HTTP API. A request record names itself (RecordName) and
// lists its fields for the validator (ValidationFields); ReadFields fills it from a decoded body.
namespace records {

struct UserLoginRequest {
  static constexpr std::string_view RecordName = "UserLoginRequest";
  std::string Username;
  std::string Password;  // standard Base64 of the password
  std::vector<base::FieldValue> ValidationFields() const;
};

struct UserLoginResponse {
  std::string Session;
};

struct UserSignOutSessionRequest {
  static constexpr std::string_view RecordName = "UserSignOutSessionRequest";
  std::string IdForDeletion;
  std::vector<base::FieldValue> ValidationFields() const;
};

struct ScannerRequest {
  static constexpr std::string_view RecordName = "ScannerRequest";
  std::string ScannerName;
  std::vector<base::FieldValue> ValidationFields() const;
};

struct ScannerResponse {
  std::string Id;
  std::string Session;
};

struct ScanResultRequest {
  static constexpr std::string_view RecordName = "ScanResultRequest";
  std::string ScanResult;
  std::vector<base::FieldValue> ValidationFields() const;
};

struct ApiGroupTaskRequest {
  static constexpr std::string_view RecordName = "ApiGroupTaskRequest";
  std::string Category;
  std::string GroupId;
  std::string Description;
  boost::json::value GlobalInputs;  // raw JSON as sent; null when absent
  std::vector<base::FieldValue> ValidationFields() const;
};

struct ApiEquipmentDocumentationRequest {
  static constexpr std::string_view RecordName = "ApiEquipmentDocumentationRequest";
  std::string Id;
  std::vector<base::FieldValue> ValidationFields() const;
};

// Fill a request record from decoded body fields, keys matched without regard to letter case.
// A missing or null field stays empty. The error text when a text field holds another kind of
// JSON value, else empty.
std::string ReadFields(const boost::json::object& fields, UserLoginRequest& out);
std::string ReadFields(const boost::json::object& fields, ScannerRequest& out);
std::string ReadFields(const boost::json::object& fields, ScanResultRequest& out);
std::string ReadFields(const boost::json::object& fields, ApiGroupTaskRequest& out);
std::string ReadFields(const boost::json::object& fields, ApiEquipmentDocumentationRequest& out);

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserLoginResponse& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const ScannerResponse& value);

}  // namespace records
