// The text of a .env file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "require.hpp"
#include "settings/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const settings::EnvAssignment& assignment : settings::ParseEnvFile(text)) {
    fuzz::Require(!assignment.key.empty(), "every assignment has a name");
    // Key and value are checked separately, because a line break in either would mean that the
    // assignment had run on into another line.
    fuzz::Require(assignment.key.find('\n') == std::string::npos && assignment.value.find('\n') == std::string::npos,
                  "an assignment stays on its line");
    // The comparison is strict: for the text A=1, key and value make 2 bytes of 3.
    fuzz::Require(assignment.key.size() + assignment.value.size() < text.size(), "an assignment is part of the text");
  }
  return 0;
}
