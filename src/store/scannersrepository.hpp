#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/time.hpp"
#include "records/scanner.hpp"
#include "store/database.hpp"
#include "store/outcome.hpp"

namespace store {

// Every statement on the scanners table. A scanner's session is the digest of its token. Methods
// are virtual so that unit tests can stand in for MariaDB.
class ScannersRepository {
 public:
  explicit ScannersRepository(Database& db) : db_(db) {}
  virtual ~ScannersRepository() = default;

  virtual Outcome<std::vector<records::Scanner>> AllScanners();
  virtual Outcome<std::optional<records::Scanner>> FindBySession(const std::string& session);
  // The id of the scanner the user has in use; none when there is none.
  virtual Outcome<std::optional<std::string>> ScannerUsedBy(const std::string& userId);
  virtual Outcome<> InsertScanner(const records::Scanner& scanner);
  // Empty text frees the scanner.
  virtual Outcome<> SetUser(const std::string& scannerId, const std::string& userId);
  virtual Outcome<> SetLastUsed(const std::string& scannerId, base::Time lastUsed);
  virtual Outcome<> DeleteBySession(const std::string& session);

 protected:
  Database& db_;
};

}  // namespace store
