#include "workflows/grouptaskrecords.hpp"

#include <spdlog/spdlog.h>

#include <boost/json/value_from.hpp>

#include "base/globals.hpp"
#include "base/time.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "store/records.hpp"
#include "workflows/taskfolder.hpp"

namespace workflows {

namespace {

// Collects "column = ?" for the fields that are set; a field left empty, 0 or at the zero time
// is not written.
struct PartialUpdate {
  std::string assignments;
  std::vector<store::Param> params;

  void text(std::string_view column, const std::string& value) {
    if (!value.empty()) add(column, value);
  }
  void number(std::string_view column, uint8_t value) {
    if (value != 0) add(column, static_cast<int>(value));
  }
  void time(std::string_view column, base::Time value) {
    if (!base::IsZero(value)) add(column, value);
  }
  void add(std::string_view column, store::Param value) {
    if (!assignments.empty()) assignments += ", ";
    assignments += std::string(column) + " = ?";
    params.push_back(std::move(value));
  }

  void run(std::string_view table, const std::string& id) {
    if (assignments.empty()) return;
    params.push_back(id);
    auto result = store::DB.Exec("UPDATE " + std::string(table) + " SET " + assignments + " WHERE id = ?", params);
    if (!result.ok()) spdlog::error("Failed to update {} {}", table, result.error);
  }
};

}  // namespace

records::GroupTasks updateGroupTask(const std::string& groupTaskId, const records::GroupTasks& update) {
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
  sql.run("group_tasks", groupTaskId);

  records::GroupTasks stored;
  auto result =
      store::DB.Query("SELECT " + store::GroupTasksColumns + " FROM group_tasks WHERE id = ? LIMIT 1", {groupTaskId});
  if (!result.ok()) spdlog::error("Failed to read group task {}", result.error);
  if (!result.rows.empty()) stored = store::GroupTasksFromRow(result.rows.front());

  realtime::BroadcastMessage({.Cmd = base::SentCmd::UpdateGroupTask, .Body = boost::json::value_from(stored)});
  return stored;
}

void updateGroupTaskSteps(const records::GroupTaskSteps& step) {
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
  sql.run("group_task_steps", step.Id);

  realtime::BroadcastMessage({.Cmd = base::SentCmd::UpdateGroupTaskStep, .Body = boost::json::value_from(step)});
}

void groupTaskFinished(const std::string& groupTaskId) {
  records::GroupTasks finished;
  finished.Status = base::GroupTasksStatusFinished;
  finished.EndedAt = base::Now();
  updateGroupTask(groupTaskId, finished);
  RemoveGroupTaskFolder(groupTaskId);
  logs::AddGroupTasksLog(2, {{"groupTaskId", groupTaskId}, {"status", "finished"}});
}

}  // namespace workflows
