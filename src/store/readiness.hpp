#pragma once

#include "store/database.hpp"

namespace store {

// Whether the database answers a trivial statement; a server that does not is given up on after
// the database's time limit.
bool DatabaseAnswers(Database& db);

}  // namespace store
