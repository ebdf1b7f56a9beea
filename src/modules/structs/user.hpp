/*
 * Records for a user account, its sessions and its API keys, with their conversions to JSON.
 * Sessions and keys refer to their user through UserId, and a user refers to a role through
 * RoleId.
 */
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <string>

#include "modules/utils/time.hpp"

namespace structs {

struct User {
  std::string Id;
  std::string RoleId;
  std::string Avatar;
  std::string Username;
  std::string Email;
  std::string Password;
  // An account counts as active unless this flag is set.
  bool Deactivated = false;
  utils::Time LastOnline = utils::ZeroTime;
  utils::Time UpdatedAt = utils::ZeroTime;
  utils::Time CreatedAt = utils::ZeroTime;
};

struct UserSession {
  std::string Id;
  std::string IdForDeletion;
  std::string UserId;
  std::string UserAgent;
  utils::Time LastUsed = utils::ZeroTime;
  utils::Time ExpiresAt = utils::ZeroTime;
};

struct UserApiKey {
  std::string Id;
  std::string Token;
  std::string UserId;
  std::string Name;
  uint64_t UsageCount = 0;
  utils::Time CreatedAt = utils::ZeroTime;
  utils::Time LastUsed = utils::ZeroTime;
};

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const User& value);
// The overloads must stay in the namespace of these records, where Boost.JSON finds them by
// argument-dependent lookup.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserSession& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserApiKey& value);

}  // namespace structs
