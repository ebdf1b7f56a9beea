/*
 * Decides whether a command may run, and runs it. The first check that fails returns its own
 * outcome, so a handler is reached only for a permitted sender with checked fields.
 */
#include "hub/command.hpp"

namespace hub {

namespace {

constexpr std::string_view categoryPlaceholder = "XY";

}  // namespace

CommandOutcome RunCommand(const Command& command, const Sender& sender, const boost::json::object& body,
                          const PermissionCheck& check) {
  if (!command.permission.empty()) {
    bool allowed = false;
    if (command.permission.find(categoryPlaceholder) != std::string_view::npos && command.categoryOf) {
      std::optional<std::string> category = command.categoryOf(body);
      if (!category) return CommandOutcome::Unknown;
      allowed = check.hasXY(sender.userId, command.permission, *category);
    } else if (command.permission.find(categoryPlaceholder) != std::string_view::npos) {
      // The row's fields are not checked until after the permission, so presence and type are
      // tested here before the string is read.
      const boost::json::value* category = body.if_contains("category");
      if (!category || !category->is_string()) return CommandOutcome::Malformed;
      allowed = check.hasXY(sender.userId, command.permission, category->get_string());
    } else {
      allowed = check.has(sender.userId, std::string(command.permission));
    }
    if (!allowed) return CommandOutcome::Refused;
  }
  if (!HasFields(body, command.fields)) return CommandOutcome::Malformed;
  // Calling an empty std::function would throw, so a row without a handler ends here.
  if (!command.handle) return CommandOutcome::Unhandled;
  command.handle(sender, body);
  return CommandOutcome::Handled;
}

}  // namespace hub
