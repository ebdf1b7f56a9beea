#pragma once

#include <boost/json/fwd.hpp>
#include <boost/json/value.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace base {

// One validation failure: "Record.Field", the rule that failed and its parameter.
struct ErrorResponse {
  std::string FailedField;
  std::string Tag;
  std::string Value;
};

// A field as the validator sees it: a text, or a raw JSON value (nullptr when absent).
struct FieldValue {
  std::string_view name;
  std::variant<std::string_view, const boost::json::value*> value;
};

// Field name -> rule text such as "required,min=2,max=20".
using RuleMap = std::map<std::string, std::string, std::less<>>;

extern const RuleMap generalRules;
extern const RuleMap groupTaskRules;
extern const RuleMap equipmentRules;

// Checks the fields (in record order) against the rules attached to the record name; no list
// when everything passes, else one failure per failing field (its first failing rule).
std::optional<std::vector<ErrorResponse>> ValidateFields(std::string_view recordName,
                                                         const std::vector<FieldValue>& fields);

// For request records that name themselves (RecordName) and list their fields (ValidationFields).
template <class Record>
std::optional<std::vector<ErrorResponse>> ValidateStruct(const Record& record) {
  return ValidateFields(Record::RecordName, record.ValidationFields());
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const ErrorResponse& e);

// Number of Unicode characters of UTF-8 text.
size_t CountCharacters(std::string_view text);

}  // namespace base
