#pragma once

#include <cstddef>
#include <string_view>

namespace accounts {

// True when the byte length of value lies within min and max, both included.
inline bool isValueLenValid(std::string_view value, size_t min, size_t max) {
  return value.size() >= min && value.size() <= max;
}

}  // namespace accounts
