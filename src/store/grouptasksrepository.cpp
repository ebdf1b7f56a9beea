#include "store/grouptasksrepository.hpp"

#include "store/records.hpp"
#include "store/rows.hpp"

namespace store {

namespace {

// Collects "column = ?" for the fields that are set; a field left empty, 0 or at the zero time
// is not written.
struct PartialUpdate {
  std::string assignments;
  std::vector<Param> params;

  void text(std::string_view column, const std::string& value) {
    if (!value.empty()) add(column, value);
  }
  void number(std::string_view column, uint8_t value) {
    if (value != 0) add(column, static_cast<int>(value));
  }
  void time(std::string_view column, base::Time value) {
    if (!base::IsZero(value)) add(column, value);
  }
  void add(std::string_view column, Param value) {
    if (!assignments.empty()) assignments += ", ";
    assignments += std::string(column) + " = ?";
    params.push_back(std::move(value));
  }

  Outcome<> run(Database& db, std::string_view table, const std::string& id) {
    if (assignments.empty()) return Done{};
    params.push_back(id);
    return Written(db.Exec("UPDATE " + std::string(table) + " SET " + assignments + " WHERE id = ?", params));
  }
};

}  // namespace

Outcome<> GroupTasksRepository::InsertGroupTask(const records::GroupTasks& groupTask) {
  return Written(InsertGroupTasks(db_, groupTask));
}

Outcome<> GroupTasksRepository::UpdateGroupTask(const std::string& groupTaskId, const records::GroupTasks& update) {
  PartialUpdate sql;
  sql.text("creator_user_id", update.CreatorUserId);
  sql.text("category", update.Category);
  sql.text("group_id", update.GroupId);
  sql.text("group_name", update.GroupName);
  sql.text("description", update.Description);
  sql.number("current_tasks_step", update.CurrentTasksStep);
  sql.number("number_of_steps", update.NumberOfSteps);
  sql.number("status", update.Status);
  sql.text("global_inputs", update.GlobalInputs);
  sql.time("started_at", update.StartedAt);
  sql.time("ended_at", update.EndedAt);
  return sql.run(db_, "group_tasks", groupTaskId);
}

Outcome<std::optional<records::GroupTasks>> GroupTasksRepository::FindGroupTask(const std::string& groupTaskId) {
  return FirstRow(db_.Query("SELECT " + GroupTasksColumns + " FROM group_tasks WHERE id = ? LIMIT 1", {groupTaskId}),
                  GroupTasksFromRow);
}

Outcome<std::vector<records::GroupTasks>> GroupTasksRepository::AllGroupTasks() {
  return AllRows(db_.Query("SELECT " + GroupTasksColumns + " FROM group_tasks"), GroupTasksFromRow);
}

Outcome<std::vector<records::GroupTasks>> GroupTasksRepository::GroupTasksWithStatus(uint8_t status) {
  return AllRows(
      db_.Query("SELECT " + GroupTasksColumns + " FROM group_tasks WHERE status = ?", {static_cast<int>(status)}),
      GroupTasksFromRow);
}

Outcome<> GroupTasksRepository::InsertStep(const records::GroupTaskSteps& step) {
  return Written(InsertGroupTaskSteps(db_, step));
}

Outcome<> GroupTasksRepository::UpdateStep(const records::GroupTaskSteps& step) {
  PartialUpdate sql;
  sql.text("group_tasks_id", step.GroupTasksId);
  sql.text("creator_user_id", step.CreatorUserId);
  sql.number("step", step.Step);
  sql.number("status", step.Status);
  sql.text("log", step.Log);
  sql.text("inputs", step.Inputs);
  sql.text("files", step.Files);
  sql.time("started_at", step.StartedAt);
  sql.time("ended_at", step.EndedAt);
  return sql.run(db_, "group_task_steps", step.Id);
}

Outcome<std::optional<records::GroupTaskSteps>> GroupTasksRepository::FindStep(const std::string& stepId) {
  return FirstRow(
      db_.Query("SELECT " + GroupTaskStepsColumns + " FROM group_task_steps WHERE id = ? LIMIT 1", {stepId}),
      GroupTaskStepsFromRow);
}

Outcome<std::vector<records::GroupTaskSteps>> GroupTasksRepository::StepsWithStatus(uint8_t status) {
  return AllRows(db_.Query("SELECT " + GroupTaskStepsColumns + " FROM group_task_steps WHERE status = ?",
                           {static_cast<int>(status)}),
                 GroupTaskStepsFromRow);
}

Outcome<> GroupTasksRepository::EachStep(const std::function<void(records::GroupTaskSteps&)>& onStep) {
  records::GroupTaskSteps step;
  return Written(db_.QueryEach("SELECT " + GroupTaskStepsColumns + " FROM group_task_steps", {}, [&](Row& row) {
    ReadGroupTaskSteps(row, step);
    onStep(step);
  }));
}

Outcome<std::vector<records::GroupTaskSteps>> GroupTasksRepository::StepsOfGroupTask(const std::string& groupTaskId) {
  return AllRows(db_.Query("SELECT " + GroupTaskStepsColumns +
                               " FROM group_task_steps WHERE group_tasks_id = ? ORDER BY step, started_at",
                           {groupTaskId}),
                 GroupTaskStepsFromRow);
}

}  // namespace store
