#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A broken property stops the run like a crash does, so libFuzzer keeps the input that broke it.
inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace fuzz
