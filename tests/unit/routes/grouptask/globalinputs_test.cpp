/*
 * Follows the global inputs of a group task from request JSON to stored text. decodeGlobalInputs
 * turns the JSON into a list of name and value objects or reports an error, globalInputsComplete
 * checks that list against the declared inputs, and convertJsonGlobalInputToStruct writes the
 * declared ones out as JSON text. The helpers here build the declared side and the decoded side so
 * that each table row needs just a few strings. The lookup of a group by its id is tested at the
 * end.
 */
#include "routes/grouptask/globalinputs.hpp"

#include <gtest/gtest.h>
#include <boost/json/parse.hpp>

namespace {

using routes::grouptask::RequestGlobalInputs;

std::vector<records::GlobalInputs> declared(std::initializer_list<const char*> names) {
  std::vector<records::GlobalInputs> inputs;
  for (const char* name : names) inputs.push_back({.ParameterName = name, .Type = "text", .DisplayName = name});
  return inputs;
}

// Uses EXPECT and falls back to an empty list because the ASSERT macros return without a value and
// so do not compile in a function that returns one. A case whose JSON fails to decode is still
// reported, with the decoder's error.
RequestGlobalInputs decoded(const char* json) {
  std::string error;
  auto list = routes::grouptask::decodeGlobalInputs(boost::json::parse(json), error);
  EXPECT_TRUE(list) << json << ": " << error;
  return list.value_or(RequestGlobalInputs{});
}

// An empty array and an empty object are valid, as is an empty string value. One value of another
// type, such as the null beside "a":"1", makes the whole list invalid.
TEST(DecodeGlobalInputs, AcceptsOnlyArraysOfObjectsWithStringValues) {
  struct Case {
    const char* json;
    bool valid;
  };
  const Case cases[] = {
      {R"([])", true},
      {R"([{}])", true},
      {R"([{"a":"1"},{"b":""}])", true},
      {R"(null)", false},
      {R"({"a":"1"})", false},
      {R"("a")", false},
      {R"([{"a":1}])", false},
      {R"([{"a":"1","b":null}])", false},
      {R"([{"a":["1"]}])", false},
      {R"([["a","1"]])", false},
      {R"([null])", false},
  };
  for (const Case& c : cases) {
    std::string error;
    auto list = routes::grouptask::decodeGlobalInputs(boost::json::parse(c.json), error);
    EXPECT_EQ(list.has_value(), c.valid) << c.json;
    // The error text has to be empty exactly when a list is returned, so a caller may go by either
    // one.
    EXPECT_EQ(error.empty(), c.valid) << c.json;
  }
}

// Values are searched across all objects of the list. With a and b declared, [{"a":"1","b":""}] is
// incomplete because b has no other value, while an extra name such as c does no harm.
TEST(GlobalInputsComplete, NeedsANonEmptyValueForEveryDeclaredName) {
  struct Case {
    const char* json;
    bool complete;
  };
  const Case cases[] = {
      {R"([{"a":"1"},{"b":"2"}])", true},
      {R"([{"a":"1","b":"2","c":"3"}])", true},
      {R"([{"a":"1","b":""}])", false},
      {R"([{"a":"1","b":""},{"b":"2"}])", true},  // another object supplies b
      {R"([{"a":"1"}])", false},
      {R"([{"A":"1","b":"2"}])", false},  // names are case-sensitive
      {R"([])", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routes::grouptask::globalInputsComplete(decoded(c.json), declared({"a", "b"})), c.complete) << c.json;
  }
  // With nothing declared, even an empty list is complete.
  EXPECT_TRUE(routes::grouptask::globalInputsComplete(decoded("[]"), {}));
}

TEST(ConvertJsonGlobalInputToStruct, StoresDeclaredNamesInDeclaredThenListOrder) {
  struct Case {
    const char* json;
    std::vector<records::GlobalInputs> declared;
    const char* stored;
  };
  // The stored text is compared character by character, so key order and the escaping of <, & and
  // > count too. When no supplied name is declared, the result is the text null and not an empty
  // array; the last two rows show this for an empty list and for an undeclared c.
  const Case cases[] = {
      {R"([{"a":"1"},{"b":"2"}])", declared({"a", "b"}),
       R"([{"parameterName":"a","value":"1"},{"parameterName":"b","value":"2"}])"},
      // Declared order wins over the order of the request.
      {R"([{"b":"2"},{"a":"1"}])", declared({"a", "b"}),
       R"([{"parameterName":"a","value":"1"},{"parameterName":"b","value":"2"}])"},
      // Undeclared names are dropped.
      {R"([{"a":"1","b":"2","c":"3"}])", declared({"a", "b"}),
       R"([{"parameterName":"a","value":"1"},{"parameterName":"b","value":"2"}])"},
      // A name supplied twice is stored twice, empty values included.
      {R"([{"a":""},{"a":"x"}])", declared({"a"}),
       R"([{"parameterName":"a","value":""},{"parameterName":"a","value":"x"}])"},
      {R"([{"a":"<&>"}])", declared({"a"}), R"([{"parameterName":"a","value":"\u003c\u0026\u003e"}])"},
      {R"([])", {}, "null"},
      {R"([{"c":"3"}])", declared({"a"}), "null"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(routes::grouptask::convertJsonGlobalInputToStruct(decoded(c.json), c.declared), c.stored) << c.json;
  }
}

TEST(GetGroupFromCategoryGroup, GivesTheFirstGroupWithExactlyThatId) {
  records::CategoryGroup categoryGroup{.Category = "Cat", .Groups = {}};
  for (const char* id : {"alpha", "beta", "beta"}) {
    records::Group group;
    group.Id = id;
    // The size before the insertion serves as a running number, giving the names alpha0, beta1 and
    // beta2. That tells the two groups with the id beta apart.
    group.Name = std::string(id) + std::to_string(categoryGroup.Groups.size());
    categoryGroup.Groups.push_back(group);
  }
  EXPECT_EQ(routes::grouptask::getGroupFromCategoryGroup(categoryGroup, "beta").Name, "beta1");
  // A failed search gives a group with an empty Id and no error, so callers have to test the Id.
  // The comparison is case-sensitive.
  EXPECT_TRUE(routes::grouptask::getGroupFromCategoryGroup(categoryGroup, "Beta").Id.empty());
  EXPECT_TRUE(routes::grouptask::getGroupFromCategoryGroup(categoryGroup, "").Id.empty());
}

}  // namespace
