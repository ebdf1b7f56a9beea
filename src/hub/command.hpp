#pragma once

#include <boost/json/object.hpp>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/globals.hpp"
#include "hub/bodyfields.hpp"

namespace hub {

// Who sent a command: the identity of the connection, never ids taken from the body.
struct Sender {
  std::string userId;
  std::string sessionId;  // stored form (digest)
};

// One dashboard command the hub serves.
struct Command {
  base::ReceivedCmd cmd{};
  // Empty: none needed. A permission containing "XY" is checked for the body's "category", or
  // for the category categoryOf finds when it is set.
  std::string_view permission{};
  // The body fields the hub reads itself; checked after the permission, before any change.
  std::span<const BodyField> fields{};
  std::function<void(const Sender& sender, const boost::json::object& body)> handle;  // none yet
  // Where the category of an "XY" permission comes from; none: what the body names does not exist.
  std::function<std::optional<std::string>(const boost::json::object& body)> categoryOf{};
  // Handled in memory alone: never waits on the database, a file or a child process.
  bool inMemory = false;
};

struct PermissionCheck {
  std::function<bool(const std::string& userId, const std::string& permission)> has;
  std::function<bool(const std::string& userId, std::string_view permissionTemplate, std::string_view category)> hasXY;
};

enum class CommandOutcome {
  Handled,
  Refused,    // the sender lacks the permission: nothing was done
  Malformed,  // a field the hub reads is missing, of another type or out of range: nothing was done
  Unknown,    // what the body names does not exist, so no permission applies: nothing was done
  Unhandled,  // permitted, but no handler serves this command yet
};

// Permission, then fields, then the handler.
CommandOutcome RunCommand(const Command& command, const Sender& sender, const boost::json::object& body,
                          const PermissionCheck& check);

}  // namespace hub
