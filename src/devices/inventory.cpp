/*
 * Looks up the name of a part over HTTP. PartName takes a lookup slot, builds the address, lets
 * fetch run one blocking libcurl transfer and passes the body to ReadPartAnswer. Transfer and
 * decoding problems travel as error texts, which PartName logs; the HTTP status is logged but does
 * not affect the result. Concurrent lookups share the slots, while each transfer has its own curl
 * handle.
 */
#include "devices/inventory.hpp"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <memory>

#include "base/utils.hpp"
#include "platform/json/parse.hpp"

namespace devices {

namespace {

constexpr long requestTimeoutSeconds = 10;
// An answer larger than this is no part record; the transfer is cut off.
constexpr size_t maxAnswerBytes = 4 * 1024 * 1024;

// The ranges are compared directly because isalnum would depend on the process locale.
bool isUnreservedInSegment(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '~';
}

// libcurl delivers the body in pieces, so the limit applies to the running total: with 4,000,000
// bytes held, a piece of 200,000 is refused, as 4,200,000 exceeds 4,194,304.
size_t appendAnswer(char* data, size_t size, size_t count, void* answer) {
  auto& body = *static_cast<std::string*>(answer);
  const size_t bytes = size * count;
  if (body.size() + bytes > maxAnswerBytes) return 0;  // makes curl end the transfer with an error
  body.append(data, bytes);
  return bytes;
}

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// After a failed transfer the status is still 0 and the body may hold the part received so far, so
// check the error first.
struct InventoryAnswer {
  long status = 0;
  std::string body;
  std::string error;  // empty when the request was sent and answered
};

InventoryAnswer fetch(const std::string& url, const std::string& token) {
  InventoryAnswer answer;
  std::unique_ptr<CURL, CurlEasyDeleter> handle(curl_easy_init());
  if (!handle) {
    answer.error = "failed to create the request";
    return answer;
  }
  // libcurl does not copy the list, so it has to stay alive until the transfer is over.
  std::unique_ptr<curl_slist, CurlListDeleter> headers(
      curl_slist_append(nullptr, ("Authorization: Token " + token).c_str()));
  if (!headers) {
    answer.error = "failed to create the request headers";
    return answer;
  }
  // Zeroed so that an empty buffer after a failure can be recognised; the general text for the
  // code is used then.
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* curl = handle.get();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  // An address with any other scheme, such as file, makes the transfer fail.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are not followed: the token header must reach the configured service only.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Covers the whole transfer, connecting included, and so bounds how long a lookup slot is held.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, requestTimeoutSeconds);
  // Handler threads must not receive the signals libcurl would use for its time limits.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendAnswer);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);

  // An HTTP error such as 404 still gives CURLE_OK here, because CURLOPT_FAILONERROR is not set.
  if (CURLcode code = curl_easy_perform(curl); code != CURLE_OK) {
    answer.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    return answer;
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

}  // namespace

std::string EscapePathSegment(std::string_view segment) {
  static constexpr char hexDigits[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(segment.size());
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 0x7F. "A/1.2" becomes
  // "A%2F1%2E2".
  for (unsigned char c : segment) {
    if (isUnreservedInSegment(c)) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += hexDigits[c >> 4];
      escaped += hexDigits[c & 0x0F];
    }
  }
  return escaped;
}

// The base is joined as it stands, so it should not end in "/".
std::string InventoryPartUrl(std::string_view inventoryUrl, std::string_view partItemId) {
  return std::string(inventoryUrl) + "/api/part/" + EscapePathSegment(partItemId) + "/";
}

PartAnswer ReadPartAnswer(std::string_view body) {
  std::string parseError;
  std::optional<boost::json::value> parsed = json::Parse(body, parseError);
  if (!parsed) return {std::nullopt, std::move(parseError)};
  if (!parsed->is_object()) return {std::nullopt, "the answer is not a JSON object"};
  const boost::json::value* name = parsed->as_object().if_contains("name");
  // Neither a name nor an error: PartName treats this as a normal answer that carries no name.
  if (name == nullptr || !name->is_string()) return {};
  return {std::string(name->as_string()), ""};
}

// The limit becomes the starting count of the semaphore; with 0, every lookup would be refused as
// busy.
Inventory::Inventory(std::string inventoryUrl, std::string inventoryToken, InventoryLimits limits)
    : url_(std::move(inventoryUrl)), token_(std::move(inventoryToken)), lookupSlots_(limits.lookupsAtOnce) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
}

// Balances the curl_global_init of the constructor. No lookup may still be running at this point.
Inventory::~Inventory() { curl_global_cleanup(); }

PartLookup Inventory::PartName(const std::string& partItemId) const {
  // try_acquire does not block, so a handler thread is turned away instead of queueing behind slow
  // lookups.
  if (!lookupSlots_.try_acquire()) {
    spdlog::warn("Inventory lookups busy, refused the lookup of part {}", partItemId);
    return {.busy = true, .name = std::nullopt};
  }
  InventoryAnswer answer = fetch(InventoryPartUrl(url_, partItemId), token_);
  lookupSlots_.release();
  if (!answer.error.empty()) {
    spdlog::error("Failed to request the inventory part, err: {}", answer.error);
    return {};
  }
  PartAnswer part = ReadPartAnswer(answer.body);
  if (!part.error.empty()) {
    spdlog::error("Failed to decode the inventory answer, err: {}", part.error);
    return {};
  }
  spdlog::info("data {}", part.name.value_or(""));
  // The request was answered, so there are no transport errors to list.
  spdlog::info("code {} {}, {}", answer.status, answer.body, "[]");
  return {.name = part.name};
}

}  // namespace devices
