// One line of an activity log file read back. A line that reads without error reads the same
// again after it is written out, as the activity log writes its entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utils.hpp"
#include "logs/logline.hpp"
#include "records/log.hpp"
#include "require.hpp"

namespace {

bool sameData(const std::optional<std::vector<records::LogData>>& a,
              const std::optional<std::vector<records::LogData>>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                    [](const auto& x, const auto& y) { return x.Type == y.Type && x.Value == y.Value; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  logs::DecodedLogLine first = logs::decodeLogLine(std::string_view(reinterpret_cast<const char*>(data), size));
  if (first.error) return 0;
  std::string written = base::MarshalJson(first.entry);
  fuzz::Require(!written.empty(), "a decoded entry can be written");
  logs::DecodedLogLine again = logs::decodeLogLine(written);
  fuzz::Require(!again.error, "a written entry reads back");
  fuzz::Require(again.entry.Id == first.entry.Id && again.entry.Type == first.entry.Type, "id and type survive");
  fuzz::Require(again.entry.Time == first.entry.Time, "the time survives");
  fuzz::Require(sameData(again.entry.Messages, first.entry.Messages), "the data survives");
  return 0;
}
