#pragma once

#include "accounts/permissions.hpp"
#include "platform/http/http.hpp"
#include "store/grouptasksrepository.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/runner.hpp"

// The HTTP handlers through which outside scripts start group tasks with an API key and follow them.
namespace routes::grouptask {

// POST /v1/grouptasks/start: checks the request against the loaded group definitions, stores the
// global inputs and starts the group task; answers 200 while the first step runs in the background,
// with the new group task's id in "X-Group-Task-Id".
http::Response StartGroupTask(const accounts::Permissions& permissions, const workflows::CategoryGroups& categoryGroups,
                              workflows::Runner& runner, http::Request& request);

// StartGroupTask bound to its parts, for the route table.
http::Handler StartGroupTaskHandler(const accounts::Permissions& permissions,
                                    const workflows::CategoryGroups& categoryGroups, workflows::Runner& runner);

// GET /v1/grouptasks/:id: the group task's record with its step records under "Steps", in step
// order, for a caller who may view its category (403 otherwise); 404 for an unknown id.
http::Response GetGroupTask(const accounts::Permissions& permissions, store::GroupTasksRepository& groupTasks,
                            http::Request& request);

// GetGroupTask bound to its parts, for the route table.
http::Handler GetGroupTaskHandler(const accounts::Permissions& permissions, store::GroupTasksRepository& groupTasks);

}  // namespace routes::grouptask
