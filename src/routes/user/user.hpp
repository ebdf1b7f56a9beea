#pragma once

#include "platform/http/http.hpp"

// The HTTP handlers of dashboard users: login, logout, signing out one of the own sessions from
// another device, and the avatar upload. Everything else a user does goes over the WebSocket.
namespace routes::user {

// POST /v1/user/auth/login: a new session for a user name and a Base64 password.
http::Response UserLogin(http::Request& request);

// DELETE /v1/user/auth/logout: ends the calling session and closes its dashboards.
http::Response UserLogout(http::Request& request);

// DELETE /v1/user/session/:idForDeletion: ends one of the caller's sessions by its deletion handle.
http::Response SignOutSession(http::Request& request);

// POST /v1/user/avatar: a new avatar picture from the multipart form field "file".
http::Response UpdateAvatar(http::Request& request);

}  // namespace routes::user
