/*
 * Plain value records for users, sessions and API keys, with their conversion to JSON. Flags,
 * counters and times have defaults, so a fresh record has no uninitialised fields.
 */
#pragma once

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <string>

#include "base/time.hpp"

namespace records {

struct User {
  std::string Id;
  std::string RoleId;
  std::string Avatar;
  std::string Username;
  std::string Email;
  std::string Password;
  bool Deactivated = false;
  base::Time LastOnline = base::ZeroTime;
  base::Time UpdatedAt = base::ZeroTime;
  base::Time CreatedAt = base::ZeroTime;
};

struct UserSession {
  std::string Id;
  // A second identifier beside Id; UserSignOutSessionRequest carries a field of the same name, so
  // a sign-out request need not contain Id.
  std::string IdForDeletion;
  std::string UserId;
  std::string UserAgent;
  base::Time LastUsed = base::ZeroTime;
  base::Time ExpiresAt = base::ZeroTime;
};

struct UserApiKey {
  std::string Id;
  std::string Token;
  std::string UserId;
  std::string Name;
  // Unsigned and 64 bits wide, starting at 0 for a fresh record.
  uint64_t UsageCount = 0;
  base::Time CreatedAt = base::ZeroTime;
  base::Time LastUsed = base::ZeroTime;
};

// JSON with the field names as keys, in declaration order.
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const User& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserSession& value);
void tag_invoke(boost::json::value_from_tag, boost::json::value& out, const UserApiKey& value);

}  // namespace records
