#pragma once

#include "hub/hubevents.hpp"

namespace hub {

// Hands an event to the hub; any thread.
void SubmitToHub(HubEvent event);

// The hub loop: takes registrations, messages and disconnections from one FIFO in arrival order
// and handles each completely before the next. Run it once, on a thread of its own; it never ends.
[[noreturn]] void RunHub();

}  // namespace hub
