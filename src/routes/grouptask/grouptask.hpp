#pragma once

#include "accounts/permissions.hpp"
#include "platform/http/http.hpp"
#include "workflows/categorygroup.hpp"
#include "workflows/runner.hpp"

// The HTTP handler through which outside scripts start group tasks with an API key.
namespace routes::grouptask {

// POST /v1/grouptasks/start: checks the request against the loaded group definitions, stores the
// global inputs and starts the group task; answers 200 while the first step runs in the background.
http::Response StartGroupTask(const accounts::Permissions& permissions, const workflows::CategoryGroups& categoryGroups,
                              workflows::Runner& runner, http::Request& request);

// StartGroupTask bound to its parts, for the route table.
http::Handler StartGroupTaskHandler(const accounts::Permissions& permissions,
                                    const workflows::CategoryGroups& categoryGroups, workflows::Runner& runner);

}  // namespace routes::grouptask
