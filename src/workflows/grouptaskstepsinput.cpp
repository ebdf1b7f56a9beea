/*
 * Keeps the values typed into step forms in one list behind a shared mutex: changes lock it
 * exclusively, while All copies the list under a shared lock, so its caller works on a snapshot
 * that later changes do not touch. GetGroupTaskStepsInputsValue takes no lock itself and turns the
 * list it is given into JSON text for one step.
 */
#include "workflows/grouptaskstepsinput.hpp"

#include <algorithm>
#include <mutex>

#include "base/utils.hpp"

namespace workflows {

void StepInputs::Add(const GroupTaskStepsInput& input) {
  std::unique_lock lock(mutex_);
  auto entry = std::ranges::find_if(inputs_, [&](const auto& cached) {
    return cached.GroupTaskId == input.GroupTaskId && cached.Step == input.Step &&
           cached.ParameterName == input.ParameterName;
  });
  if (entry != inputs_.end()) {
    entry->Value = input.Value;
  } else {
    inputs_.push_back(input);
  }
}

void StepInputs::ForgetGroupTask(const std::string& groupTaskId) {
  std::unique_lock lock(mutex_);
  std::erase_if(inputs_, [&](const GroupTaskStepsInput& cached) { return cached.GroupTaskId == groupTaskId; });
}

std::vector<GroupTaskStepsInput> StepInputs::All() const {
  std::shared_lock lock(mutex_);
  return inputs_;
}

std::string GetGroupTaskStepsInputsValue(const std::vector<GroupTaskStepsInput>& inputs, const std::string& groupTaskId,
                                         uint8_t step) {
  boost::json::array parameters;
  for (const auto& input : inputs)
    if (input.GroupTaskId == groupTaskId && input.Step == step)
      parameters.push_back(boost::json::object{{"parameterName", input.ParameterName}, {"value", input.Value}});
  // Without this return, a step without values would yield the text "[]" instead of empty text.
  if (parameters.empty()) return {};
  return base::MarshalJson(boost::json::value(std::move(parameters)));
}

}  // namespace workflows
