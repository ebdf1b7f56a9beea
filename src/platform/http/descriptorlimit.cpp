/*
 * Compares the soft limit on open descriptors with the wanted number and changes it only when it
 * is too low.
 */
#include "platform/http/descriptorlimit.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace http {

std::string RaiseDescriptorLimit(size_t wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::strerror(errno);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0) return std::strerror(errno);
    // The raise has taken effect even here: wanting 65536 under a hard limit of 4096 leaves 4096.
    if (raised.rlim_cur < wanted) return fmt::format("the hard limit is {}", limit.rlim_max);
  }
  return {};
}

}  // namespace http
