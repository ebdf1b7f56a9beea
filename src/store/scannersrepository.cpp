/*
 * Runs the SQL for scanners, with lookups by session or by user and updates by scanner id. Reads
 * go through AllRows or FirstRow and writes through Written, which reports errors but not how many
 * rows matched, so updating or deleting an unknown scanner still succeeds.
 */
#include "store/scannersrepository.hpp"

#include "store/records.hpp"
#include "store/rows.hpp"

namespace store {

Outcome<std::vector<records::Scanner>> ScannersRepository::AllScanners() {
  return AllRows(db_.Query("SELECT " + ScannerColumns + " FROM scanners"), ScannerFromRow);
}

Outcome<std::optional<records::Scanner>> ScannersRepository::FindBySession(const std::string& session) {
  return FirstRow(db_.Query("SELECT " + ScannerColumns + " FROM scanners WHERE session = ? LIMIT 1", {session}),
                  ScannerFromRow);
}

// userId must not be empty: a freed scanner holds empty text and would match. If several scanners
// match, which one is returned is not fixed.
Outcome<std::optional<std::string>> ScannersRepository::ScannerUsedBy(const std::string& userId) {
  return FirstRow(db_.Query("SELECT id FROM scanners WHERE used_by_user_id = ? LIMIT 1", {userId}),
                  [](const Row& row) { return row.Text(0); });
}

Outcome<> ScannersRepository::InsertScanner(const records::Scanner& scanner) {
  return Written(store::InsertScanner(db_, scanner));
}

Outcome<> ScannersRepository::SetUser(const std::string& scannerId, const std::string& userId) {
  // A plain column update, so that empty text is written too.
  return Written(db_.Exec("UPDATE scanners SET used_by_user_id = ? WHERE id = ?", {userId, scannerId}));
}

Outcome<> ScannersRepository::SetLastUsed(const std::string& scannerId, base::Time lastUsed) {
  return Written(db_.Exec("UPDATE scanners SET last_used = ? WHERE id = ?", {lastUsed, scannerId}));
}

Outcome<> ScannersRepository::DeleteBySession(const std::string& session) {
  return Written(db_.Exec("DELETE FROM scanners WHERE session = ?", {session}));
}

}  // namespace store
