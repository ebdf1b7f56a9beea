#pragma once

#include <string>

// Taking a handheld scanner into use from the dashboard and releasing it again. A scanner has
// at most one user, who receives its scan results.
namespace devices {

// Commands 15 (the sender's id) and 16 (empty text, which frees the scanner). Taking a scanner
// that someone else uses takes it over; whoever may use scanners may release any of them.
void ScannersUpdateScannerUsedByUserId(const std::string& userId, const std::string& scannerId);

}  // namespace devices
