#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace sourcetest {

// The text of a file of the source tree, such as "docs/protocol.md"; empty when it cannot be read.
inline std::string ReadSourceFile(const std::string& relativePath) {
  std::ifstream file(std::string(STEPDECK_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace sourcetest
