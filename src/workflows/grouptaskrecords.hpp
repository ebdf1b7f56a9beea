#pragma once

#include <cstdint>
#include <string>

#include "base/clock.hpp"
#include "logs/activitylog.hpp"
#include "realtime/delivery.hpp"
#include "records/grouptasks.hpp"
#include "store/grouptasksrepository.hpp"
#include "workflows/grouptaskstepsinput.hpp"
#include "workflows/taskfolder.hpp"

namespace workflows {

// The stored group tasks and steps, each change announced to every dashboard. A failed write is
// logged and announced all the same: the dashboards see what the run decided.
class GroupTaskRecords {
 public:
  GroupTaskRecords(store::GroupTasksRepository& groupTasks, const realtime::Delivery& delivery,
                   const logs::ActivityLog& activityLog, const TaskFolders& taskFolders, StepInputs& stepInputs,
                   const base::Clock& clock)
      : groupTasks_(groupTasks),
        delivery_(delivery),
        activityLog_(activityLog),
        taskFolders_(taskFolders),
        stepInputs_(stepInputs),
        clock_(clock) {}

  // Inserts the group task and announces it (command 3, RememberId included).
  void Create(const records::GroupTasks& groupTask) const;
  // Inserts the step and announces it (command 4).
  void CreateStep(const records::GroupTaskSteps& step) const;

  // Writes the set fields of the update (non-empty texts, non-zero numbers and times), reads the
  // row back and announces it (command 6). Returns the row read back.
  records::GroupTasks Update(const std::string& groupTaskId, const records::GroupTasks& update) const;
  // Update of the status alone.
  records::GroupTasks UpdateStatus(const std::string& groupTaskId, uint8_t status) const;
  // Update for the run of the group task, which alone writes the row while it holds the group task
  // and so knows it: the current step and the status (each when non-zero) are written where they
  // change the row, nothing when neither does, nothing is read back, and the row as changed is
  // announced (command 6).
  void UpdateKnownRow(records::GroupTasks& row, uint8_t currentStep, uint8_t status) const;
  // Writes the set fields of the step named by its Id and announces the record as passed (command 5).
  void UpdateStep(const records::GroupTaskSteps& step) const;
  // UpdateStep and then UpdateKnownRow, written in one statement: a round trip less for a run
  // that ends one step and moves to the next, its messages (commands 5 and 6) in that order.
  void UpdateStepAndKnownRow(const records::GroupTaskSteps& step, records::GroupTasks& row, uint8_t currentStep,
                             uint8_t status) const;

  // Status finished with the end time (command 6), the group task folder and the values typed
  // for its steps removed, entry 2 "finished". With the row its run knows (see UpdateKnownRow),
  // the row as finished is announced without reading it back.
  void Finish(const std::string& groupTaskId, records::GroupTasks* knownRow = nullptr) const;
  // UpdateStep and then Finish with the known row, the two writes in one statement.
  void FinishWithStep(const records::GroupTaskSteps& step, records::GroupTasks& row) const;

 private:
  // The set fields of the update, logged when the write fails.
  void write(const std::string& groupTaskId, const records::GroupTasks& update) const;
  void announce(const records::GroupTasks& row) const;
  void announceStep(const records::GroupTaskSteps& step) const;
  // The step's write joined to the group task's, announced as commands 5 and 6.
  void writeStepAndRow(const records::GroupTaskSteps& step, const records::GroupTasks& row,
                       const records::GroupTasks& changes) const;
  void finish(const std::string& groupTaskId, records::GroupTasks* knownRow, const records::GroupTaskSteps* step) const;

  store::GroupTasksRepository& groupTasks_;
  const realtime::Delivery& delivery_;
  const logs::ActivityLog& activityLog_;
  const TaskFolders& taskFolders_;
  StepInputs& stepInputs_;
  const base::Clock& clock_;
};

}  // namespace workflows
