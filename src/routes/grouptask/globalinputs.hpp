#pragma once

#include <boost/json/fwd.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/grouptasks.hpp"

// The global inputs of a group task started over HTTP: the request's list of name -> value
// objects checked against the group's declared inputs and turned into the stored form.
namespace routes::grouptask {

using RequestGlobalInputs = std::vector<std::map<std::string, std::string, std::less<>>>;

// The request's list, when it is an array of objects whose values are all strings; else the
// reason it is not.
std::optional<RequestGlobalInputs> decodeGlobalInputs(const boost::json::value& json, std::string& error);

// The first group of the category with exactly that id, or an empty group.
records::Group getGroupFromCategoryGroup(const records::CategoryGroup& categoryGroup, std::string_view groupId);

// True when some object holds a non-empty value for the name.
bool isInList(std::string_view parameterName, const RequestGlobalInputs& list);

// True when every declared input is in the list.
bool globalInputsComplete(const RequestGlobalInputs& list, const std::vector<records::GlobalInputs>& declared);

// The stored JSON text, a list of {"parameterName", "value"} objects: per declared input in declared order, every
// object holding that name in list order (empty values too); undeclared names dropped; "null" when nothing is left.
std::string convertJsonGlobalInputToStruct(const RequestGlobalInputs& list,
                                           const std::vector<records::GlobalInputs>& declared);

}  // namespace routes::grouptask
