#pragma once
// What the load client reads about the measured server process from /proc.
#include <sys/types.h>

namespace loadclient {

// User plus system CPU time of the whole process, in seconds.
double cpu_seconds(pid_t pid);

// Resident memory (VmRSS), in KiB.
long resident_kib(pid_t pid);

}  // namespace loadclient
