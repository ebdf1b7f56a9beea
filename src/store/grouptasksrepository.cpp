/*
 * Builds and runs the statements on group tasks and their steps. Inserts pass a whole record to
 * the shared insert functions, while the three updates collect only the set fields in a
 * PartialUpdate, which keeps the SET text and the bound values in step. Reads select the fixed
 * column list and convert rows by position, either gathered into a vector or, for EachStep,
 * streamed through one reused record. Database results are turned into Outcome values before they
 * leave.
 */
#include "store/grouptasksrepository.hpp"

#include "store/records.hpp"
#include "store/rows.hpp"

namespace store {

namespace {

// Collects "column = ?" for the fields that are set; a field left empty, 0 or at the zero time
// is not written. Columns are named after the qualifier, for a statement over two tables.
struct PartialUpdate {
  // Put before column names added from now on; it can be changed between calls, as
  // UpdateStepAndGroupTask does to address two tables.
  std::string qualifier;
  std::string assignments;
  // One value per "?" in assignments, in the same order; the values for placeholders outside the
  // SET list are added just before the statement runs.
  std::vector<Param> params;

  void text(std::string_view column, const std::string& value) {
    if (!value.empty()) add(column, value);
  }
  // Zero counts as not set, so an update cannot put a number back to 0. The value is widened to
  // int because Param has no 8-bit alternative.
  void number(std::string_view column, uint8_t value) {
    if (value != 0) add(column, static_cast<int>(value));
  }
  void time(std::string_view column, base::Time value) {
    if (!base::IsZero(value)) add(column, value);
  }
  // The single place where text and values grow, so they stay paired: status 2, then a log, gives
  // "status = ?, log = ?" with two params.
  void add(std::string_view column, Param value) {
    if (!assignments.empty()) assignments += ", ";
    assignments += qualifier + std::string(column) + " = ?";
    params.push_back(std::move(value));
  }

  // Appends the id last because WHERE follows the SET list in the text. This changes params, so a
  // PartialUpdate serves one run only. With nothing set it succeeds without asking the database,
  // since an UPDATE with an empty SET list is a syntax error.
  Outcome<> run(Database& db, std::string_view table, const std::string& id) {
    if (assignments.empty()) return Done{};
    params.push_back(id);
    return Written(db.Exec("UPDATE " + std::string(table) + " SET " + assignments + " WHERE id = ?", params));
  }

  // The record's own Id is not written; the row is chosen by the id that the caller passes
  // separately.
  void groupTask(const records::GroupTasks& update) {
    text("creator_user_id", update.CreatorUserId);
    text("category", update.Category);
    text("group_id", update.GroupId);
    text("group_name", update.GroupName);
    text("description", update.Description);
    number("current_tasks_step", update.CurrentTasksStep);
    number("number_of_steps", update.NumberOfSteps);
    number("status", update.Status);
    text("global_inputs", update.GlobalInputs);
    time("started_at", update.StartedAt);
    time("ended_at", update.EndedAt);
  }

  // Leaves out Id, which selects the row, and LockedByUserId, which has no assignment here.
  void step(const records::GroupTaskSteps& step) {
    text("group_tasks_id", step.GroupTasksId);
    text("creator_user_id", step.CreatorUserId);
    number("step", step.Step);
    number("status", step.Status);
    text("log", step.Log);
    text("inputs", step.Inputs);
    text("files", step.Files);
    time("started_at", step.StartedAt);
    time("ended_at", step.EndedAt);
  }
};

}  // namespace

Outcome<> GroupTasksRepository::InsertGroupTask(const records::GroupTasks& groupTask) {
  return Written(InsertGroupTasks(db_, groupTask));
}

Outcome<> GroupTasksRepository::UpdateGroupTask(const std::string& groupTaskId, const records::GroupTasks& update) {
  PartialUpdate sql;
  sql.groupTask(update);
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
  sql.step(step);
  return sql.run(db_, "group_task_steps", step.Id);
}

Outcome<> GroupTasksRepository::UpdateStepAndGroupTask(const records::GroupTaskSteps& step,
                                                       const std::string& groupTaskId,
                                                       const records::GroupTasks& update) {
  // One PartialUpdate serves both tables: the qualifier is switched between the two calls, since
  // names such as status and started_at exist in both and would be ambiguous in the join.
  PartialUpdate sql;
  sql.qualifier = "s.";
  sql.step(step);
  sql.qualifier = "g.";
  sql.groupTask(update);
  if (sql.assignments.empty()) return Done{};
  // The step's placeholder comes first in the text. Joined from the group task, whose row a run
  // always has, so that the group task is written even where the step's row is missing.
  sql.params.insert(sql.params.begin(), step.Id);
  // The group task's id closes the list, as WHERE is last in the text. With step "s1" at status 2
  // and group task "g1" at status 3, the SET part is "s.status = ?, g.status = ?" and the params
  // are s1, 2, 3, g1.
  sql.params.push_back(groupTaskId);
  return Written(db_.Exec(
      "UPDATE group_tasks g LEFT JOIN group_task_steps s ON s.id = ? SET " + sql.assignments + " WHERE g.id = ?",
      sql.params));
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

// The record lives outside the row callback so that its texts' room is reused. What onStep
// receives is overwritten by the next row, so a caller must copy or move out what it wants to
// keep. onStep also runs while the pooled connection is held, so slow work there delays the read.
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
