/*
 * Turns a Range header and a file size into the whole file, one part of it or a refusal. Syntax is
 * settled first, so a malformed or multiple range falls back to the whole file, and only a
 * well-formed one is held against the size. That order keeps the unsigned subtractions from
 * wrapping.
 */
#include "platform/http/byterange.hpp"

#include "platform/http/request.hpp"

#include <charconv>
#include <optional>

namespace http {

namespace {

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must end exactly at the end of the text, so "12x" is rejected.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

RangeChoice part(std::uint64_t first, std::uint64_t last) { return {RangeChoice::Kind::Part, first, last - first + 1}; }

}  // namespace

RangeChoice ChooseRange(std::string_view header, std::uint64_t size) {
  constexpr std::string_view unit = "bytes=";
  constexpr RangeChoice whole{};
  constexpr RangeChoice unsatisfiable{RangeChoice::Kind::Unsatisfiable};
  if (header.size() < unit.size() || !EqualsIgnoringCase(header.substr(0, unit.size()), unit)) return whole;
  std::string_view bounds = header.substr(unit.size());
  size_t dash = bounds.find('-');
  if (dash == std::string_view::npos || bounds.find(',') != std::string_view::npos) return whole;
  std::string_view firstText = bounds.substr(0, dash), lastText = bounds.substr(dash + 1);
  if (firstText.empty()) {
    std::optional<std::uint64_t> suffix = number(lastText);
    if (!suffix) return whole;
    if (*suffix == 0 || size == 0) return unsatisfiable;
    // Of 1000 bytes, a suffix of 200 gives first 800 and length 200, while 5000 starts at 0.
    return part(*suffix >= size ? 0 : size - *suffix, size - 1);
  }
  std::optional<std::uint64_t> first = number(firstText);
  std::optional<std::uint64_t> last = lastText.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : number(lastText);
  if (!first || !last || *last < *first) return whole;
  if (*first >= size) return unsatisfiable;
  return part(*first, std::min(*last, size - 1));
}

}  // namespace http
