#pragma once

#include <string>

#include "logs/activitylog.hpp"
#include "records/grouptasks.hpp"
#include "workflows/grouptaskrecords.hpp"
#include "workflows/stepdecision.hpp"

namespace workflows {

// What an interruption entry names besides the step: who canceled, and the time limit as written.
struct InterruptionDetails {
  std::string canceledBy;
  std::string timeoutSeconds;
};

// Carries out a decision on the step: the record writes (announced) and the log entries, in order.
class StepEffects {
 public:
  StepEffects(const GroupTaskRecords& records, const logs::ActivityLog& activityLog)
      : records_(records), activityLog_(activityLog) {}

  // knownRow: the group task's row as the run holding it knows it (see GroupTaskRecords::UpdateKnownRow),
  // which its status and step changes then follow; without it they are read back.
  void Apply(const StepDecision& decision, records::GroupTaskSteps& step, const InterruptionDetails& details = {},
             records::GroupTasks* knownRow = nullptr) const;

 private:
  const GroupTaskRecords& records_;
  const logs::ActivityLog& activityLog_;
};

}  // namespace workflows
