#pragma once

#include <cstdint>

namespace threads {

// The kernel's struct sched_attr in its first version, which ends with the turn length, for the
// sched_getattr and sched_setattr calls: glibc wraps neither, and the kernel's own header clashes
// with glibc's <sched.h>.
struct SchedAttributes {
  std::uint32_t size = sizeof(SchedAttributes);
  std::uint32_t policy = 0;
  std::uint64_t flags = 0;
  std::int32_t nice = 0;
  std::uint32_t priority = 0;
  std::uint64_t runtime = 0;  // for the normal policies the turn length in ns (0 asks for the default)
  std::uint64_t deadline = 0;
  std::uint64_t period = 0;
};

}  // namespace threads
