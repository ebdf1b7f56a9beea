#pragma once

// Tells a supervising service manager (systemd with Type=notify) how the server is doing. Without
// NOTIFY_SOCKET in the environment each call does nothing.
namespace app {

// Once the server accepts connections.
void NotifyReady();

// When the stop begins, so the manager waits for the stop instead of taking it for a failure.
void NotifyStopping();

}  // namespace app
