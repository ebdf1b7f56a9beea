#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"

namespace records {

// One run of a group definition.
struct GroupTasks {
  std::string Id;
  std::string CreatorUserId;
  std::string Category;
  std::string GroupId;
  std::string GroupName;
  std::string Description;
  uint8_t CurrentTasksStep = 0;
  uint8_t NumberOfSteps = 0;
  uint8_t Status = 0;
  std::string GlobalInputs;  // JSON text
  base::Time StartedAt = base::ZeroTime;
  base::Time EndedAt = base::ZeroTime;
  std::string RememberId;  // not stored: echoed back to the starting client
};

// One step of a run.
struct GroupTaskSteps {
  std::string Id;
  std::string GroupTasksId;
  std::string CreatorUserId;
  uint8_t Step = 0;
  uint8_t Status = 0;
  std::string Log;
  std::string Inputs;  // JSON text
  std::string Files;   // JSON text
  base::Time StartedAt = base::ZeroTime;
  base::Time EndedAt = base::ZeroTime;
  std::string LockedByUserId;  // not stored: the holder of the step's edit lock
};

// Group definitions as read from index.json. JSON keys are lower camel case.
struct GlobalInputs {
  std::string ParameterName;  // "parameterName"
  std::string Type;           // "type"
  std::string DisplayName;    // "displayName"
};

struct TaskParameter {
  std::string ParameterName;  // "parameterName"
  std::string Type;           // "type"
  std::string DisplayName;    // "displayName"
  bool Global = false;        // "global"
};

struct Task {
  std::string Name;                        // "name"
  std::string OnFinish;                    // "onFinish"
  bool UndoPossible = false;               // "undoPossible"
  bool RepeatPossible = false;             // "repeatPossible"
  std::string ScriptPath;                  // "scriptPath"
  std::vector<TaskParameter> Parameters;   // "parameters"
  bool parametersInFile = false;           // index.json held the list (an empty one stays [])
  std::optional<double> TimeoutSeconds{};  // "timeoutSeconds": only a positive number is taken
};

struct Group {
  std::string Category;                             // "category"
  std::string Id;                                   // "id": always the group folder's name
  std::string Name;                                 // "name"
  std::vector<records::GlobalInputs> GlobalInputs;  // "globalInputs"
  std::vector<Task> Tasks;                          // "tasks"
  bool globalInputsInFile = false;                  // index.json held the list
  bool tasksInFile = false;                         // index.json held the list
};

struct CategoryGroup {
  std::string Category;       // "category"
  std::vector<Group> Groups;  // "groups"
};

// The stored fields of a run and of a step under their wire names, in wire order, each passed to
// visit(name, field) as it is held (text, small number or time). Both JSON forms of these
// records, the tree below and the text streamed into a dashboard's initial state, are written
// from these lists.
template <class Visit>
void VisitWireFields(const GroupTasks& value, Visit&& visit) {
  visit("Id", value.Id);
  visit("CreatorUserId", value.CreatorUserId);
  visit("Category", value.Category);
  visit("GroupId", value.GroupId);
  visit("GroupName", value.GroupName);
  visit("Description", value.Description);
  visit("CurrentTasksStep", value.CurrentTasksStep);
  visit("NumberOfSteps", value.NumberOfSteps);
  visit("Status", value.Status);
  visit("GlobalInputs", value.GlobalInputs);
  visit("StartedAt", value.StartedAt);
  visit("EndedAt", value.EndedAt);
  visit("RememberId", value.RememberId);
}

template <class Visit>
void VisitWireFields(const GroupTaskSteps& value, Visit&& visit) {
  visit("Id", value.Id);
  visit("GroupTasksId", value.GroupTasksId);
  visit("CreatorUserId", value.CreatorUserId);
  visit("Step", value.Step);
  visit("Status", value.Status);
  visit("Log", value.Log);
  visit("Inputs", value.Inputs);
  visit("Files", value.Files);
  visit("StartedAt", value.StartedAt);
  visit("EndedAt", value.EndedAt);
  visit("LockedByUserId", value.LockedByUserId);
}

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const GroupTasks& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const GroupTaskSteps& value);

// Group definitions use their lower camel keys. An empty list is written as null unless it
// was read from an index.json that held it (then []).
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const GlobalInputs& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const TaskParameter& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Task& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Group& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const CategoryGroup& value);

// Reading an index.json: keys match without regard to letter case, unknown keys are ignored,
// a value of the wrong JSON type leaves its field empty, and a non-object gives an empty record.
GlobalInputs tag_invoke(boost::json::value_to_tag<GlobalInputs>, const boost::json::value& json);
TaskParameter tag_invoke(boost::json::value_to_tag<TaskParameter>, const boost::json::value& json);
Task tag_invoke(boost::json::value_to_tag<Task>, const boost::json::value& json);
Group tag_invoke(boost::json::value_to_tag<Group>, const boost::json::value& json);

}  // namespace records
