/*
 * Converts group definitions between JSON and records in both directions, and writes runs and
 * their steps as JSON. Reading is lenient: small helpers look up one key each and leave the field
 * at its default when the value does not fit, so a bad entry does not stop the rest. The InFile
 * flags set while reading are used again when writing, to tell an empty list that was present from
 * one that was not. Runs and steps take their keys from VisitWireFields instead of a list kept
 * here.
 */
#include "records/grouptasks.hpp"

#include <boost/json.hpp>

#include <cmath>

#include "base/utils.hpp"

namespace records {

namespace {

// A list read from a file keeps its [] even when empty; any other empty list is null.
template <class T>
boost::json::value listValue(const std::vector<T>& list, bool inFile) {
  // With no elements, inFile true gives [] and false gives null; a list with elements is written
  // out whatever the flag says.
  if (list.empty() && !inFile) return nullptr;
  return boost::json::value_from(list);
}

void readString(const boost::json::object& object, std::string_view key, std::string& field) {
  const boost::json::value* value = base::FindKey(object, key);
  // get_string does not convert, so the kind is tested first. A number such as 5 is not turned
  // into text; the field keeps its value.
  if (value && value->is_string()) field = value->get_string();
}

void readBool(const boost::json::object& object, std::string_view key, bool& field) {
  const boost::json::value* value = base::FindKey(object, key);
  if (value && value->is_bool()) field = value->get_bool();
}

void readPositiveNumber(const boost::json::object& object, std::string_view key, std::optional<double>& field) {
  const boost::json::value* value = base::FindKey(object, key);
  // to_number accepts integers as well as floating-point values, so 30 is stored as 30.0. The text
  // "30", 0 and -5 all leave the field unset.
  if (!value || !value->is_number()) return;
  double number = value->to_number<double>();
  if (std::isfinite(number) && number > 0) field = number;
}

// True when the key held an array; its elements are read one by one, each on its own terms.
template <class T>
bool readList(const boost::json::object& object, std::string_view key, std::vector<T>& field) {
  const boost::json::value* value = base::FindKey(object, key);
  if (!value || !value->is_array()) return false;
  // Appends, so the field should start out empty. An element of the wrong kind is not dropped but
  // becomes a default record: "tasks": [{"name": "a"}, 7] yields two tasks, the second with an
  // empty name, and positions in the list are preserved.
  for (const boost::json::value& element : value->get_array()) field.push_back(boost::json::value_to<T>(element));
  return true;
}

// Lets the readers below skip a kind check of their own: on a non-object each lookup simply
// misses. The fallback is static because a reference to it is returned.
const boost::json::object& objectOrEmpty(const boost::json::value& json) {
  static const boost::json::object empty;
  const boost::json::object* object = json.if_object();
  return object ? *object : empty;
}

boost::json::value wireValue(const std::string& text) { return boost::json::string(text); }
// Gives a JSON number, not a character. A wider integer field in VisitWireFields needs its own
// overload, since 300 passed through this one would become 44.
boost::json::value wireValue(uint8_t number) { return number; }
boost::json::value wireValue(base::Time time) { return boost::json::string(base::FormatRfc3339(time)); }

template <class Record>
boost::json::object wireObject(const Record& record) {
  boost::json::object object;
  // The overload of wireValue is picked from each field's type at compile time, and keys enter the
  // object in the order they are visited. A field added to VisitWireFields thus appears here
  // without further change.
  VisitWireFields(record, [&](std::string_view key, const auto& field) { object.emplace(key, wireValue(field)); });
  return object;
}

}  // namespace

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const GroupTasks& value) {
  out = wireObject(value);
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const GroupTaskSteps& value) {
  out = wireObject(value);
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const GlobalInputs& value) {
  out = boost::json::object{
      {"parameterName", value.ParameterName}, {"type", value.Type}, {"displayName", value.DisplayName}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const TaskParameter& value) {
  out = boost::json::object{{"parameterName", value.ParameterName},
                            {"type", value.Type},
                            {"displayName", value.DisplayName},
                            {"global", value.Global}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Task& value) {
  boost::json::object task{{"name", value.Name},
                           {"onFinish", value.OnFinish},
                           {"undoPossible", value.UndoPossible},
                           {"repeatPossible", value.RepeatPossible},
                           {"scriptPath", value.ScriptPath},
                           {"parameters", listValue(value.Parameters, value.parametersInFile)}};
  // Unlike the other keys, this one is left out altogether when unset, and it comes last when
  // present.
  if (value.TimeoutSeconds) task["timeoutSeconds"] = *value.TimeoutSeconds;
  out = std::move(task);
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const Group& value) {
  out = boost::json::object{{"category", value.Category},
                            {"id", value.Id},
                            {"name", value.Name},
                            {"globalInputs", listValue(value.GlobalInputs, value.globalInputsInFile)},
                            {"tasks", listValue(value.Tasks, value.tasksInFile)}};
}

void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const CategoryGroup& value) {
  // CategoryGroup has no flag recording that its list was present, so empty groups are always
  // written as null.
  out = boost::json::object{{"category", value.Category}, {"groups", listValue(value.Groups, false)}};
}

GlobalInputs tag_invoke(boost::json::value_to_tag<GlobalInputs>, const boost::json::value& json) {
  const boost::json::object& object = objectOrEmpty(json);
  GlobalInputs input;
  readString(object, "parameterName", input.ParameterName);
  readString(object, "type", input.Type);
  readString(object, "displayName", input.DisplayName);
  return input;
}

TaskParameter tag_invoke(boost::json::value_to_tag<TaskParameter>, const boost::json::value& json) {
  const boost::json::object& object = objectOrEmpty(json);
  TaskParameter parameter;
  readString(object, "parameterName", parameter.ParameterName);
  readString(object, "type", parameter.Type);
  readString(object, "displayName", parameter.DisplayName);
  readBool(object, "global", parameter.Global);
  return parameter;
}

Task tag_invoke(boost::json::value_to_tag<Task>, const boost::json::value& json) {
  const boost::json::object& object = objectOrEmpty(json);
  Task task;
  readString(object, "name", task.Name);
  readString(object, "onFinish", task.OnFinish);
  readBool(object, "undoPossible", task.UndoPossible);
  readBool(object, "repeatPossible", task.RepeatPossible);
  readString(object, "scriptPath", task.ScriptPath);
  // The flag is true for "parameters": [] and false when the key is missing or holds something
  // other than an array. That is what lets the writer above reproduce [] or null.
  task.parametersInFile = readList(object, "parameters", task.Parameters);
  readPositiveNumber(object, "timeoutSeconds", task.TimeoutSeconds);
  return task;
}

// Converting the tasks runs the Task reader on each element, which in turn reads its parameters,
// so one value_to<Group> call builds the whole tree.
Group tag_invoke(boost::json::value_to_tag<Group>, const boost::json::value& json) {
  const boost::json::object& object = objectOrEmpty(json);
  Group group;
  readString(object, "category", group.Category);
  readString(object, "id", group.Id);
  readString(object, "name", group.Name);
  group.globalInputsInFile = readList(object, "globalInputs", group.GlobalInputs);
  group.tasksInFile = readList(object, "tasks", group.Tasks);
  return group;
}

}  // namespace records
