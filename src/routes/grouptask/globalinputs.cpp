/*
 * Turns global inputs given as JSON into a list of name-to-text maps, checks that list against the
 * declared inputs, and writes the declared ones back out as JSON text. decodeGlobalInputs comes
 * first, since the checking and writing functions take the list it builds.
 */
#include "routes/grouptask/globalinputs.hpp"

#include <algorithm>
#include <boost/json.hpp>

#include "base/utils.hpp"

namespace routes::grouptask {

// Stops at the first element of the wrong kind, puts the reason in error and drops the half-built
// list. An empty array is valid and gives an empty list.
std::optional<RequestGlobalInputs> decodeGlobalInputs(const boost::json::value& json, std::string& error) {
  const boost::json::array* array = json.if_array();
  if (!array) {
    error = "global inputs are not a JSON array";
    return std::nullopt;
  }
  RequestGlobalInputs list;
  list.reserve(array->size());
  for (const boost::json::value& element : *array) {
    const boost::json::object* object = element.if_object();
    if (!object) {
      error = "a global input entry is not a JSON object";
      return std::nullopt;
    }
    auto& values = list.emplace_back();
    for (const boost::json::key_value_pair& member : *object) {
      const boost::json::string* value = member.value().if_string();
      if (!value) {
        error = "the global input " + std::string(member.key()) + " is not a JSON string";
        return std::nullopt;
      }
      values.insert_or_assign(std::string(member.key()), std::string(*value));
    }
  }
  return list;
}

// An id that matches no group gives a default-constructed group, not an error.
records::Group getGroupFromCategoryGroup(const records::CategoryGroup& categoryGroup, std::string_view groupId) {
  auto found = std::ranges::find(categoryGroup.Groups, groupId, &records::Group::Id);
  return found == categoryGroup.Groups.end() ? records::Group{} : *found;
}

bool isInList(std::string_view parameterName, const RequestGlobalInputs& list) {
  return std::ranges::any_of(list, [parameterName](const auto& values) {
    auto found = values.find(parameterName);
    // An empty text counts as not given, but the search goes on: with a="" in one entry and a="5"
    // in the next, a is in the list.
    return found != values.end() && !found->second.empty();
  });
}

// With nothing declared this is true even for an empty list; names that were sent but not declared
// play no part.
bool globalInputsComplete(const RequestGlobalInputs& list, const std::vector<records::GlobalInputs>& declared) {
  return std::ranges::all_of(
      declared, [&list](const records::GlobalInputs& input) { return isInList(input.ParameterName, list); });
}

// The declared order sets the order of the output, and undeclared names are left out. A name found
// in two entries is written twice: a=1 and a=2 give two objects for a.
std::string convertJsonGlobalInputToStruct(const RequestGlobalInputs& list,
                                           const std::vector<records::GlobalInputs>& declared) {
  boost::json::array stored;
  for (const records::GlobalInputs& input : declared) {
    for (const auto& values : list) {
      auto found = values.find(input.ParameterName);
      if (found == values.end()) continue;
      stored.push_back(boost::json::object{{"parameterName", found->first}, {"value", found->second}});
    }
  }
  // When no declared input was found the result is the JSON text null, not an empty array.
  if (stored.empty()) return base::MarshalJson(boost::json::value(nullptr));
  return base::MarshalJson(stored);
}

}  // namespace routes::grouptask
