#include <charconv>
#include <chrono>

#include "logs/console.hpp"
#include "settings/settings.hpp"
#include "store/database.hpp"
#include "store/migration.hpp"

namespace store {

void InitDatabase(Database& db, const settings::MariaDB& settings) {
  unsigned port = 0;
  const char* end = settings.Port.data() + settings.Port.size();
  auto [parsed, ec] = std::from_chars(settings.Port.data(), end, port);
  // Port 0 would make the client fall back to its default port instead of the configured one.
  if (ec != std::errc() || parsed != end || port == 0 || port > 65535)
    logs::Fatal("Invalid MariaDB port \"" + settings.Port + "\"");

  std::string error = db.Open(settings.Hostname, port, settings.Username, settings.Password, settings.DatabaseName,
                              std::chrono::seconds{settings.TimeoutSeconds});
  if (!error.empty()) logs::Fatal(error);
  UpdateSchema(db);
}

}  // namespace store
