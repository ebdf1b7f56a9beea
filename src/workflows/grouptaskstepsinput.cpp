#include "workflows/grouptaskstepsinput.hpp"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "base/utils.hpp"

namespace workflows {

namespace {
std::shared_mutex gtsi;
// Never shrinks: values typed for a step stay until the process ends.
std::vector<GroupTaskStepsInput> groupTaskStepsInputs;
}  // namespace

void AddGroupTaskStepsInput(const GroupTaskStepsInput& input) {
  std::unique_lock lock(gtsi);
  auto entry = std::find_if(groupTaskStepsInputs.begin(), groupTaskStepsInputs.end(), [&](const auto& cached) {
    return cached.GroupTaskId == input.GroupTaskId && cached.Step == input.Step &&
           cached.ParameterName == input.ParameterName;
  });
  if (entry != groupTaskStepsInputs.end()) {
    entry->Value = input.Value;
  } else {
    groupTaskStepsInputs.push_back(input);
  }
}

std::vector<GroupTaskStepsInput> GetGroupTaskStepsInputs() {
  std::shared_lock lock(gtsi);
  return groupTaskStepsInputs;
}

std::string GetGroupTaskStepsInputsValue(const std::vector<GroupTaskStepsInput>& inputs, const std::string& groupTaskId,
                                         uint8_t step) {
  boost::json::array parameters;
  for (const auto& input : inputs)
    if (input.GroupTaskId == groupTaskId && input.Step == step)
      parameters.push_back(boost::json::object{{"parameterName", input.ParameterName}, {"value", input.Value}});
  if (parameters.empty()) return {};
  return base::MarshalJson(boost::json::value(std::move(parameters)));
}

}  // namespace workflows
