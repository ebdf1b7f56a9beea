/*
 * Turns decoded JSON bodies into request records, lists their fields for the validator, and turns
 * two response records back into JSON. ReadFields runs a short-lived FieldReader over the body:
 * chained Text and Raw calls fill the record, and Error ends the chain with an empty string on
 * success. ValidationFields is a separate step that reads the filled record, so it belongs after
 * ReadFields.
 */
#include "records/api.hpp"

#include <boost/json.hpp>

#include "base/utils.hpp"

namespace records {

namespace {

// Reads the fields of one record; the first field holding the wrong kind of value is reported.
class FieldReader {
 public:
  FieldReader(const boost::json::object& fields, std::string_view recordName)
      : fields_(fields), recordName_(recordName) {}

  // An absent or null key leaves out as it was. Once an error is set, later text fields are
  // skipped, so the message names the earliest bad field in call order: {"Username": 5,
  // "Password": true} gives "cannot read a number into the text field UserLoginRequest.Username".
  // Fields read before the bad one stay filled.
  FieldReader& Text(std::string_view name, std::string& out) {
    const boost::json::value* value = base::FindKey(fields_, name);
    if (value == nullptr || value->is_null() || !error_.empty()) return *this;
    if (value->is_string())
      out = value->as_string();
    else
      error_ = "cannot read a " + std::string(kindOf(*value)) + " into the text field " + std::string(recordName_) +
               "." + std::string(name);
    return *this;
  }

  // Accepts every JSON kind, so it cannot fail, and it still copies the value when an earlier text
  // field has set the error.
  FieldReader& Raw(std::string_view name, boost::json::value& out) {
    if (const boost::json::value* value = base::FindKey(fields_, name)) out = *value;
    return *this;
  }

  std::string Error() const { return error_; }

 private:
  // Text handles strings and nulls before calling this, so the default branch is left with the
  // three numeric kinds: signed, unsigned and floating point.
  static std::string_view kindOf(const boost::json::value& value) {
    switch (value.kind()) {
      case boost::json::kind::bool_:
        return "boolean";
      case boost::json::kind::array:
        return "array";
      case boost::json::kind::object:
        return "object";
      default:
        return "number";
    }
  }

  // Held by reference: the reader must not outlive the body object, which holds here because each
  // reader is a temporary within one return statement.
  const boost::json::object& fields_;
  std::string_view recordName_;
  std::string error_;
};

// Passes a view of the record's own string, so the record should stay alive and unchanged while
// the returned list is in use.
base::FieldValue text(std::string_view name, const std::string& value) { return {name, std::string_view(value)}; }

}  // namespace

std::vector<base::FieldValue> UserLoginRequest::ValidationFields() const {
  return {text("Username", Username), text("Password", Password)};
}

std::vector<base::FieldValue> UserSignOutSessionRequest::ValidationFields() const {
  return {text("IdForDeletion", IdForDeletion)};
}

std::vector<base::FieldValue> ScannerRequest::ValidationFields() const { return {text("ScannerName", ScannerName)}; }

std::vector<base::FieldValue> ScanResultRequest::ValidationFields() const { return {text("ScanResult", ScanResult)}; }

// GlobalInputs goes in by address instead of as text, because it may hold any kind of JSON. The
// pointer refers into this record.
std::vector<base::FieldValue> ApiGroupTaskRequest::ValidationFields() const {
  return {text("Category", Category),
          text("GroupId", GroupId),
          text("Description", Description),
          {"GlobalInputs", &GlobalInputs}};
}

std::vector<base::FieldValue> ApiEquipmentDocumentationRequest::ValidationFields() const { return {text("Id", Id)}; }

std::string ReadFields(const boost::json::object& fields, UserLoginRequest& out) {
  return FieldReader(fields, out.RecordName).Text("Username", out.Username).Text("Password", out.Password).Error();
}

std::string ReadFields(const boost::json::object& fields, ScannerRequest& out) {
  return FieldReader(fields, out.RecordName).Text("ScannerName", out.ScannerName).Error();
}

std::string ReadFields(const boost::json::object& fields, ScanResultRequest& out) {
  return FieldReader(fields, out.RecordName).Text("ScanResult", out.ScanResult).Error();
}

// GlobalInputs is taken over undecoded; its shape is not checked here. An explicit null and an
// absent key both leave it null in a fresh record.
std::string ReadFields(const boost::json::object& fields, ApiGroupTaskRequest& out) {
  return FieldReader(fields, out.RecordName)
      .Text("Category", out.Category)
      .Text("GroupId", out.GroupId)
      .Text("Description", out.Description)
      .Raw("GlobalInputs", out.GlobalInputs)
      .Error();
}

std::string ReadFields(const boost::json::object& fields, ApiEquipmentDocumentationRequest& out) {
  return FieldReader(fields, out.RecordName).Text("Id", out.Id).Error();
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserLoginResponse& value) {
  out = boost::json::object{{"Session", value.Session}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const ScannerResponse& value) {
  out = boost::json::object{{"Id", value.Id}, {"Session", value.Session}};
}

}  // namespace records
