#include <charconv>

#include "modules/config/config.hpp"
#include "modules/database/database.hpp"
#include "modules/database/migration.hpp"
#include "modules/logger/console.hpp"

namespace database {

void InitDatabase() {
  const config::MariaDB& settings = config::Cfg.MariaDB;
  unsigned port = 0;
  const char* end = settings.Port.data() + settings.Port.size();
  auto [parsed, ec] = std::from_chars(settings.Port.data(), end, port);
  // Port 0 would make the client fall back to its default port instead of the configured one.
  if (ec != std::errc() || parsed != end || port == 0 || port > 65535)
    logger::Fatal("Invalid MariaDB port \"" + settings.Port + "\"");

  std::string error =
      DB.Open(settings.Hostname, port, settings.Username, settings.Password, settings.DatabaseName);
  if (!error.empty()) logger::Fatal(error);
  UpdateSchema();
}

}  // namespace database
