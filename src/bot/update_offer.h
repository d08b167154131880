#pragma once

#include "bot/window_port.h"

#include <functional>
#include <string>
#include <string_view>

namespace vantrel::bot {

// This program's version, the one the update check compares.
inline constexpr std::string_view kVersion = "1.0";

// Start-up's update check: asks the maker's update page for the current
// version and, when it names another one, offers the download. On Yes it
// opens the download address and ends the program. A page that names no
// version is no news: start-up goes on without asking.
void CheckForUpdate(WindowPort& window, std::string_view makerSite);

// The same with the page's answer given, for a caller that fetched it elsewhere.
void OfferUpdate(WindowPort& window, std::string_view makerSite, std::string_view publishedVersion);

}  // namespace vantrel::bot
