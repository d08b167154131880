#pragma once

#include "bot/window_port.h"

#include <string>
#include <string_view>

namespace vantrel::bot {

// This program's version, the one the update check compares.
inline constexpr std::string_view kVersion = "1.0";

// Start-up's update offer, given the version the maker's update page names
// (forum::PublishedVersion): when it names another version, offers the
// download; on Yes it opens the download address and ends the program. A
// page that names no version is no news: start-up goes on without asking.
void OfferUpdate(WindowPort& window, std::string_view makerSite, std::string_view publishedVersion);

}  // namespace vantrel::bot
