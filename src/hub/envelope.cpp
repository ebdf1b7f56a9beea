/*
 * Turns the text of a frame into a command number and a body, and turns such a message back into
 * text for logging. Parsing checks only the envelope; the fields inside the body are left to the
 * command's own row.
 */
#include "hub/envelope.hpp"

#include "base/globals.hpp"
#include "base/utils.hpp"
#include "platform/json/parse.hpp"

namespace hub {

std::optional<ReceivedMessage> ParseReceivedMessage(std::string_view text, std::string& error) {
  std::optional<boost::json::value> parsed = json::Parse(text, error);
  if (!parsed) return std::nullopt;
  const boost::json::object* envelope = parsed->if_object();
  if (!envelope) {
    error = "message is not a JSON object";
    return std::nullopt;
  }
  ReceivedMessage message;
  if (const boost::json::value* cmd = base::FindKey(*envelope, "Cmd"); cmd && !cmd->is_null()) {
    // Only an integer literal: 1.0 or 1e0 are floating-point numbers, not command numbers.
    const int64_t* number = cmd->if_int64();
    // An integer too large for int64 is held as uint64, so it is refused here as well.
    if (!number) {
      error = "Cmd is not an integer";
      return std::nullopt;
    }
    message.Cmd = *number;
  }
  if (const boost::json::value* body = base::FindKey(*envelope, "Body"); body && !body->is_null()) {
    const boost::json::object* object = body->if_object();
    if (!object) {
      error = "Body is not an object";
      return std::nullopt;
    }
    message.Body = *object;
  }
  return message;
}

std::string DescribeForLog(const ReceivedMessage& message) {
  // Fields are erased from a copy, because the handler still needs them in the message itself.
  boost::json::object body = message.Body;
  if (message.Cmd == int64_t(base::ReceivedCmd::UpdateUserProfile)) {
    // The hub logs a message before its fields are checked, so "changes" may be missing or of
    // another type here.
    if (boost::json::value* changes = body.if_contains("changes"); changes && changes->is_object()) {
      changes->get_object().erase("oldPassword");
      changes->get_object().erase("newPassword");
    }
  } else if (message.Cmd == int64_t(base::ReceivedCmd::AllUsersCreateNewUser)) {
    body.erase("Password");
  }
  boost::json::object envelope;
  envelope["Cmd"] = message.Cmd;
  envelope["Body"] = std::move(body);
  return base::MarshalJson(envelope);
}

}  // namespace hub
