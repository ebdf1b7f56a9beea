#pragma once

#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>

// Asking the outside inventory service for a part. Nothing is stored: the part's name is only
// logged and handed back.
namespace devices {

// Base address + "/api/part/" + the part item id as one escaped path segment + "/".
std::string InventoryPartUrl(std::string_view inventoryUrl, std::string_view partItemId);

// Every byte but ASCII letters, digits, "-", "_" and "~" as %XX, so that the id stays one path
// segment ("/" escaped) and can never form a "." or ".." segment.
std::string EscapePathSegment(std::string_view segment);

// The member "name" of an answer that is a JSON object; the error text when the answer is not a
// JSON object. An object without a text "name" gives neither.
struct PartAnswer {
  std::optional<std::string> name;
  std::string error;
};
PartAnswer ReadPartAnswer(std::string_view body);

struct InventoryLimits {
  // Lookups that may run at once. Each holds the request handler thread that asked for up to
  // the request's time limit, so a service that stops answering can hold only this many.
  unsigned lookupsAtOnce = 4;
};

// What a lookup found: busy when every lookup slot was taken and nothing was asked.
struct PartLookup {
  bool busy = false;
  std::optional<std::string> name;
};

// The outside inventory service at inventoryUrl, asked with "Authorization: Token <inventoryToken>".
class Inventory {
 public:
  // libcurl's global set-up, which is not thread-safe: construct on the main thread, before the
  // handler threads exist.
  Inventory(std::string inventoryUrl, std::string inventoryToken, InventoryLimits limits);
  ~Inventory();
  Inventory(const Inventory&) = delete;
  Inventory& operator=(const Inventory&) = delete;

  // GET of the part with a 10-second limit; blocks the calling thread. Logs what came back; gives
  // the part's name when the answer carried one. Failures are logged at error level and give
  // nothing. With every lookup slot taken it returns busy at once.
  PartLookup PartName(const std::string& partItemId) const;

 private:
  std::string url_;
  std::string token_;
  mutable std::counting_semaphore<> lookupSlots_;
};

}  // namespace devices
