#pragma once

#include <array>
#include <optional>
#include <string>

#include "hub/command.hpp"
#include "logs/activitylog.hpp"
#include "workflows/runner.hpp"
#include "workflows/waitingsteps.hpp"

// Dashboard commands that start group tasks and continue their steps.
namespace hub {

// Command 1: start a group task of the body's category and group ("id").
inline constexpr std::array<BodyField, 7> StartGroupTaskFields = {{
    {"category", FieldType::String},
    {"id", FieldType::String},
    {"globalInputs", FieldType::Any},
    {"groupName", FieldType::String},
    {"description", FieldType::String},
    {"numberOfSteps", FieldType::Uint8},
    {"rememberId", FieldType::String},
}};

// Command 2: run a failed step again.
inline constexpr std::array<BodyField, 5> RunTaskStepAgainFields = {{
    {"groupTaskId", FieldType::String},
    {"category", FieldType::String},
    {"groupId", FieldType::String},
    {"step", FieldType::Uint8},
    {"taskStepId", FieldType::String},
}};

// Command 3: continue a waiting step with its inputs.
inline constexpr std::array<BodyField, 6> ContinueTaskStepFields = {{
    {"groupTaskId", FieldType::String},
    {"category", FieldType::String},
    {"groupId", FieldType::String},
    {"step", FieldType::Uint8},
    {"taskStepId", FieldType::String},
    {"taskInputs", FieldType::Any},
}};

// Commands 2 and 3 run scripts: their permission is checked for the category stored with the
// group task the body names, never the one the body names. None when there is no such group task.
std::optional<std::string> StoredCategoryOf(store::GroupTasksRepository& groupTasks, const boost::json::object& body);

// Each ignored when an id that becomes part of a folder path is not a single folder name;
// commands 2 and 3 also unless the step is the one its group task waits at (WaitingSteps).
void HandleStartGroupTask(workflows::Runner& runner, const Sender& sender, const boost::json::object& body);
void HandleRunTaskStepAgain(const workflows::WaitingSteps& waitingSteps, workflows::Runner& runner,
                            const logs::ActivityLog& activityLog, const Sender& sender,
                            const boost::json::object& body);
void HandleContinueTaskStep(const workflows::WaitingSteps& waitingSteps, workflows::Runner& runner,
                            const logs::ActivityLog& activityLog, const Sender& sender,
                            const boost::json::object& body);

}  // namespace hub
