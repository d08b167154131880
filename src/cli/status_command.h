#pragma once

#include <QString>

#include <optional>

namespace vantrel::cli {

// `vantrel-cli status`: the forum in use and the signed-in account's panel,
// read from the forum's credit page as the window reads it. It sends no
// other request, takes no lock and writes no file. Returns the exit code.
int ShowStatus(const std::optional<QString>& forumBase);

}  // namespace vantrel::cli
