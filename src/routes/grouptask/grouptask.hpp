#pragma once

#include "platform/http/http.hpp"

// The HTTP handler through which outside scripts start group tasks with an API key.
namespace routes::grouptask {

// POST /v1/grouptasks/start: checks the request against the loaded group definitions, stores the
// global inputs and starts the group task; answers 200 while the first step runs in the background.
http::Response StartGroupTask(http::Request& request);

}  // namespace routes::grouptask
