#pragma once

#include <boost/json/value.hpp>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

namespace workflows {

// A value typed into a waiting step's form, kept in memory for dashboards that connect later.
struct GroupTaskStepsInput {
  std::string GroupTaskId;
  uint8_t Step = 0;
  std::string ParameterName;
  boost::json::value Value;  // as the client sent it
};

// The values typed so far. Those typed for a step stay while its group task can run the step
// again, and go when the group task has finished.
class StepInputs {
 public:
  // The first entry of the same group task, step and parameter takes the new value; else appended.
  void Add(const GroupTaskStepsInput& input);
  // Removes every value typed for the group task; the others keep their order.
  void ForgetGroupTask(const std::string& groupTaskId);
  std::vector<GroupTaskStepsInput> All() const;

 private:
  mutable std::shared_mutex mutex_;
  std::vector<GroupTaskStepsInput> inputs_;
};

// JSON text of [{"parameterName", "value"}...] of that step in list order; empty text when none.
std::string GetGroupTaskStepsInputsValue(const std::vector<GroupTaskStepsInput>& inputs, const std::string& groupTaskId,
                                         uint8_t step);

}  // namespace workflows
