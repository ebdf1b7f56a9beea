#pragma once

#include <string>

// A user's personal API keys for outside scripts. Only the key's digest is stored; the token
// itself reaches its owner once, when the key is created.
namespace accounts {

// Command 19: a new key of the user; every open dashboard of the user receives it with its token.
void CreateNewUserApiKey(const std::string& userId, const std::string& name);

// Command 20: deletes the key only when it is the user's own; the user's dashboards are told
// that the id is gone either way.
void DeleteUserApiKey(const std::string& userId, const std::string& keyId);

}  // namespace accounts
