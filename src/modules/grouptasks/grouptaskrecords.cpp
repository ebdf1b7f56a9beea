/*
 * Writes changes of group tasks and their steps to the database and broadcasts them to the
 * dashboards. An update is a record in which only the fields to change are filled; PartialUpdate
 * turns those into one UPDATE statement. Finishing a task goes through the same path, then removes
 * its folder and adds a log entry.
 */
#include "modules/grouptasks/grouptaskrecords.hpp"

#include <spdlog/spdlog.h>

#include <boost/json/value_from.hpp>

#include "modules/database/records.hpp"
#include "modules/grouptasks/taskfolder.hpp"
#include "modules/logger/activitylog.hpp"
#include "modules/utils/globals.hpp"
#include "modules/utils/time.hpp"
#include "socketclients/delivery.hpp"

namespace grouptasks {

namespace {

// Collects "column = ?" for the fields that are set; a field left empty, 0 or at the zero time
// is not written.
struct PartialUpdate {
  // Grows in step with params, one "?" for each value in the same order. Category and status set
  // give "category = ?, status = ?" and two values.
  std::string assignments;
  std::vector<database::Param> params;

  void text(std::string_view column, const std::string& value) {
    if (!value.empty()) add(column, value);
  }
  void number(std::string_view column, uint8_t value) {
    if (value != 0) add(column, static_cast<int>(value));
  }
  void time(std::string_view column, utils::Time value) {
    if (!utils::IsZero(value)) add(column, value);
  }
  void add(std::string_view column, database::Param value) {
    if (!assignments.empty()) assignments += ", ";
    // The column name becomes part of the SQL itself, so it must be a fixed name from the code;
    // the value travels separately as a parameter.
    assignments += std::string(column) + " = ?";
    params.push_back(std::move(value));
  }

  void run(std::string_view table, const std::string& id) {
    // With nothing set the statement would have an empty SET list, which is not valid SQL.
    if (assignments.empty()) return;
    // The id belongs to the last "?", so it is added after all the fields, and run may be called
    // only once per object.
    params.push_back(id);
    auto result = database::DB.Exec("UPDATE " + std::string(table) + " SET " + assignments + " WHERE id = ?", params);
    // The failure is only logged, so callers carry on to their broadcast.
    if (!result.ok()) spdlog::error("Failed to update {} {}", table, result.error);
  }
};

}  // namespace

structs::GroupTasks updateGroupTask(const std::string& groupTaskId, const structs::GroupTasks& update) {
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

  structs::GroupTasks stored;
  // The update holds just the changed fields, so the row is read back to broadcast and return the
  // whole record. If no row is found, both get a default record.
  auto result = database::DB.Query("SELECT " + database::GroupTasksColumns + " FROM group_tasks WHERE id = ? LIMIT 1",
                                   {groupTaskId});
  if (!result.ok()) spdlog::error("Failed to read group task {}", result.error);
  if (!result.rows.empty()) stored = database::GroupTasksFromRow(result.rows.front());

  socketclients::BroadcastMessage({.Cmd = utils::SentCmdUpdateGroupTask, .Body = boost::json::value_from(stored)});
  return stored;
}

void updateGroupTaskSteps(const structs::GroupTaskSteps& step) {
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

  // Unlike a group task, the step is sent as it was passed in and not read back, so fields the
  // caller left empty arrive empty.
  socketclients::BroadcastMessage({.Cmd = utils::SentCmdUpdateGroupTaskStep, .Body = boost::json::value_from(step)});
}

void groupTaskFinished(const std::string& groupTaskId) {
  // Only the status and end time are filled, so the other columns of the row stay as they are.
  structs::GroupTasks finished;
  finished.Status = utils::GroupTasksStatusFinished;
  finished.EndedAt = utils::Now();
  updateGroupTask(groupTaskId, finished);
  RemoveGroupTaskFolder(groupTaskId);
  logger::AddGroupTasksLog(2, {{"groupTaskId", groupTaskId}, {"status", "finished"}});
}

}  // namespace grouptasks
