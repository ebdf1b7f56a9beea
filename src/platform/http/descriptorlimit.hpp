#pragma once

#include <cstddef>
#include <string>

namespace http {

// Raises the process's soft limit on open descriptors to at least `wanted`, as far as the hard
// limit allows; the reason when it stays below, else empty.
std::string RaiseDescriptorLimit(size_t wanted);

}  // namespace http
