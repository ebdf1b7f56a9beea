#pragma once

#include <string>

#include "base/time.hpp"

namespace workflows {

// Removes the published step files below folder (the public "grouptasks/" folder: one folder per
// group task) last modified before firstKept, and the folders that removing them left empty; each
// removal on the console. Folders are walked without following symbolic links, and a folder that
// was empty already (a publication may be filling it) stays.
void RemovePublishedFilesBefore(const std::string& folder, base::Time firstKept);

}  // namespace workflows
