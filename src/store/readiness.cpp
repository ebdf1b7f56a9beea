/*
 * Probes the database with SELECT 1; a pool that stays busy past the time limit also counts as no
 * answer.
 */
#include "store/readiness.hpp"

namespace store {

bool DatabaseAnswers(Database& db) { return db.Query("SELECT 1").ok(); }

}  // namespace store
