#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "records/grouptasks.hpp"
#include "store/database.hpp"
#include "store/outcome.hpp"

namespace store {

// Every statement on the group_tasks and group_task_steps tables. An update writes only the set
// fields of the record it is given (non-empty texts, non-zero numbers and times) and nothing at
// all when none is set. Methods are virtual so that unit tests can stand in for MariaDB.
class GroupTasksRepository {
 public:
  explicit GroupTasksRepository(Database& db) : db_(db) {}
  virtual ~GroupTasksRepository() = default;

  // Group tasks
  virtual Outcome<> InsertGroupTask(const records::GroupTasks& groupTask);
  virtual Outcome<> UpdateGroupTask(const std::string& groupTaskId, const records::GroupTasks& update);
  virtual Outcome<std::optional<records::GroupTasks>> FindGroupTask(const std::string& groupTaskId);
  virtual Outcome<std::vector<records::GroupTasks>> AllGroupTasks();
  virtual Outcome<std::vector<records::GroupTasks>> GroupTasksWithStatus(uint8_t status);

  // Steps
  virtual Outcome<> InsertStep(const records::GroupTaskSteps& step);
  // The step named by its Id.
  virtual Outcome<> UpdateStep(const records::GroupTaskSteps& step);
  // UpdateStep and UpdateGroupTask in one statement.
  virtual Outcome<> UpdateStepAndGroupTask(const records::GroupTaskSteps& step, const std::string& groupTaskId,
                                           const records::GroupTasks& update);
  virtual Outcome<std::optional<records::GroupTaskSteps>> FindStep(const std::string& stepId);
  virtual Outcome<std::vector<records::GroupTaskSteps>> StepsWithStatus(uint8_t status);
  // Hands every step to onStep as it is read, all in one record kept from step to step; on a
  // failure some steps may already have been handed over.
  virtual Outcome<> EachStep(const std::function<void(records::GroupTaskSteps&)>& onStep);
  // The steps of one group task in step order (a repeated step in the order it was run).
  virtual Outcome<std::vector<records::GroupTaskSteps>> StepsOfGroupTask(const std::string& groupTaskId);

 protected:
  Database& db_;
};

}  // namespace store
