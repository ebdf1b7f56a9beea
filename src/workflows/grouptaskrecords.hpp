#pragma once

#include <string>

#include "records/grouptasks.hpp"

namespace workflows {

// Writes the set fields of the update (non-empty texts, non-zero numbers and times), reads the
// row back and announces it (command 6). Returns the row read back.
records::GroupTasks updateGroupTask(const std::string& groupTaskId, const records::GroupTasks& update);

// Writes the set fields of the step named by its Id and announces the record as passed (command 5).
void updateGroupTaskSteps(const records::GroupTaskSteps& step);

// Status finished with the end time (command 6), the group task folder removed, entry 2 "finished".
void groupTaskFinished(const std::string& groupTaskId);

}  // namespace workflows
