/*
 * Checks the fields of a request record against rules written as text. ValidateFields finds the
 * rule map by record name, then hands each field that has rules to firstFailure, which reads them
 * from left to right. isEmpty and lengthOf hide whether the field is a text or a raw JSON value. A
 * record name or field without rules passes.
 */
#include "base/validator.hpp"

#include <boost/json.hpp>
#include <charconv>

namespace base {

// Attached to several records, so a change here reaches all of them. A rule applies only to fields
// the caller passes in: "required" does not notice a field missing from that list.
const RuleMap generalRules = {
    {"Username", "required,min=2,max=20"},
    {"Password", "required"},
    {"ScannerName", "required,min=3,max=16"},
};

const RuleMap groupTaskRules = {
    {"Category", "required"},
    {"GroupId", "required"},
    {"Description", "required"},
    {"GlobalInputs", "required"},
};

const RuleMap equipmentRules = {
    {"Id", "required"},
};

namespace {

// Record name -> its rules.
const std::map<std::string, const RuleMap*, std::less<>> attachedRules = {
    {"UserLoginRequest", &generalRules},
    {"UserSignOutSessionRequest", &generalRules},
    {"ScannerRequest", &generalRules},
    {"ApiGroupTaskRequest", &groupTaskRules},
    {"ApiEquipmentDocumentationRequest", &equipmentRules},
};

// Only an empty text and an absent or null JSON value count as empty. A raw JSON "", 0, false or
// [] satisfies "required".
bool isEmpty(const FieldValue& field) {
  if (auto text = std::get_if<std::string_view>(&field.value)) return text->empty();
  auto raw = std::get<const boost::json::value*>(field.value);
  return raw == nullptr || raw->is_null();
}

// Arrays are measured in elements and strings in characters. Other JSON values give 0, so they
// would fail a "min" of 1 or more.
size_t lengthOf(const FieldValue& field) {
  if (auto text = std::get_if<std::string_view>(&field.value)) return CountCharacters(*text);
  auto raw = std::get<const boost::json::value*>(field.value);
  if (raw == nullptr) return 0;
  if (raw->is_array()) return raw->as_array().size();
  if (raw->is_string()) return CountCharacters(raw->as_string());
  return 0;
}

// The first rule of the field that fails, as {tag, parameter}.
std::optional<std::pair<std::string, std::string>> firstFailure(const FieldValue& field, std::string_view rules) {
  // Each round cuts one rule off the front. With "required,min=2,max=20" and a text of 25
  // characters, the first two pass and {"max", "20"} is returned.
  while (!rules.empty()) {
    size_t comma = rules.find(',');
    std::string_view rule = rules.substr(0, comma);
    rules = comma == std::string_view::npos ? std::string_view{} : rules.substr(comma + 1);
    size_t eq = rule.find('=');
    std::string_view tag = rule.substr(0, eq);
    std::string_view param = eq == std::string_view::npos ? std::string_view{} : rule.substr(eq + 1);
    bool failed = false;
    if (tag == "required") {
      failed = isEmpty(field);
    } else if (tag == "min" || tag == "max") {
      size_t bound = 0;
      std::from_chars(param.data(), param.data() + param.size(), bound);
      size_t length = lengthOf(field);
      // Both bounds are inclusive: 20 characters pass "max=20" and 21 fail.
      failed = tag == "min" ? length < bound : length > bound;
    }
    if (failed) return std::pair{std::string(tag), std::string(param)};
  }
  return std::nullopt;
}

}  // namespace

size_t CountCharacters(std::string_view text) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so C3 84 counts as one
  // character.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++count;
  return count;
}

std::optional<std::vector<ErrorResponse>> ValidateFields(std::string_view recordName,
                                                         const std::vector<FieldValue>& fields) {
  auto attached = attachedRules.find(recordName);
  if (attached == attachedRules.end()) return std::nullopt;
  std::vector<ErrorResponse> failures;
  for (const auto& field : fields) {
    auto rule = attached->second->find(field.name);
    if (rule == attached->second->end()) continue;
    if (auto failure = firstFailure(field, rule->second))
      failures.push_back({std::string(recordName) + "." + std::string(field.name), failure->first, failure->second});
  }
  if (failures.empty()) return std::nullopt;
  return failures;
}

// Boost.JSON finds this overload by argument-dependent lookup, which lets value_from convert a
// whole vector of failures.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const ErrorResponse& e) {
  out = {{"FailedField", e.FailedField}, {"Tag", e.Tag}, {"Value", e.Value}};
}

}  // namespace base
