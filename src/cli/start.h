#pragma once

#include "cli/console.h"
#include "files/kept_files.h"

#include <QString>

#include <optional>
#include <string>

namespace vantrel::cli {

// What both commands take from the kept files before they ask the forum
// anything: settings.ini as the window keeps it, and the forum it names.
struct Start {
  files::KeptStart kept;
  std::string forumBase;  // the forum in use
  bool offersBuiltinList = false;
};

// `runBase`: --forum-base, when given. Returns the exit code that ends the
// command, once said why (a bad address, no forum at all, an unreadable
// settings.ini), or nothing to go on with.
std::optional<int> ReadStart(const Console& console, const std::optional<QString>& runBase, Start* start);

// The browser's kept sign-in at the forum, put into the program's cookie
// store as the window's cookie bridge puts it: the forum's cookies only.
// Returns kNotSignedIn once said which case it is and what to do, or nothing.
std::optional<int> TakeKeptSignIn(const Console& console, const std::string& forumBase);

// What the user does when the console program has no sign-in to use.
std::string SignInAdvice();

}  // namespace vantrel::cli
