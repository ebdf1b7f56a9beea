/*
 * Tests a cache of parameter values for the steps of group tasks, and the JSON text made from
 * them. StepInputs keeps one value for each combination of group task, step and parameter name,
 * and GetGroupTaskStepsInputsValue picks the values of one step out of the full list.
 */
#include "workflows/grouptaskstepsinput.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>

namespace {

TEST(GroupTaskStepsInputCache, OneEntryPerStepAndParameter) {
  workflows::StepInputs cache;
  cache.Add({"in-1", 1, "name", "first"});
  cache.Add({"in-1", 1, "count", 1});
  cache.Add({"in-1", 2, "name", "other step"});
  cache.Add({"in-2", 1, "name", "other task"});
  cache.Add({"in-1", 1, "name", "second"});  // replaces, keeps its place

  auto inputs = cache.All();
  EXPECT_EQ(workflows::GetGroupTaskStepsInputsValue(inputs, "in-1", 1),
            R"([{"parameterName":"name","value":"second"},{"parameterName":"count","value":1}])");
  EXPECT_EQ(workflows::GetGroupTaskStepsInputsValue(inputs, "in-1", 2),
            R"([{"parameterName":"name","value":"other step"}])");
  // Without a matching input the result is an empty text, not an empty JSON array.
  EXPECT_EQ(workflows::GetGroupTaskStepsInputsValue(inputs, "in-1", 3), "");
  EXPECT_EQ(workflows::GetGroupTaskStepsInputsValue(inputs, "in-3", 1), "");
}

TEST(GroupTaskStepsInputCache, ForgetsEveryStepOfOneGroupTask) {
  workflows::StepInputs cache;
  cache.Add({"in-1", 1, "name", "a"});
  cache.Add({"in-2", 1, "name", "b"});
  cache.Add({"in-1", 2, "name", "c"});
  cache.Add({"in-3", 1, "name", "d"});

  cache.ForgetGroupTask("in-1");
  // An unknown id is accepted and removes nothing.
  cache.ForgetGroupTask("unknown");

  std::vector<std::string> left;
  for (const auto& input : cache.All()) left.push_back(input.GroupTaskId);
  EXPECT_EQ(left, (std::vector<std::string>{"in-2", "in-3"}));
}

TEST(GroupTaskStepsInputCache, ValuesKeepTheirJsonTypes) {
  struct Case {
    boost::json::value value;
    std::string json;
  };
  std::vector<Case> cases = {
      {42, "42"},
      {true, "true"},
      {nullptr, "null"},
      {"<b>&", R"("\u003cb\u003e\u0026")"},
      {boost::json::parse(R"({"k":[1,"x"]})"), R"({"k":[1,"x"]})"},
  };
  for (const auto& c : cases) {
    std::vector<workflows::GroupTaskStepsInput> inputs{{"g", 1, "p", c.value}};
    EXPECT_EQ(workflows::GetGroupTaskStepsInputsValue(inputs, "g", 1),
              R"([{"parameterName":"p","value":)" + c.json + "}]");
  }
}

}  // namespace
