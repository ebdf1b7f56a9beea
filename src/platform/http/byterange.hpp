#pragma once

#include <cstdint>
#include <string_view>

namespace http {

// What a Range header asks of a file: the whole file (no header, a header that is not one
// well-formed byte range, or several ranges), one part of it, or nothing it has.
struct RangeChoice {
  enum class Kind { Whole, Part, Unsatisfiable };
  Kind kind = Kind::Whole;
  std::uint64_t first = 0;   // with Part
  std::uint64_t length = 0;  // with Part
};

// Reads "bytes=a-b", "bytes=a-" and "bytes=-n" against a file of `size` bytes; a last byte past
// the end is the end, a suffix longer than the file is the whole file.
RangeChoice ChooseRange(std::string_view header, std::uint64_t size);

}  // namespace http
