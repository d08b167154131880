#pragma once

#include "bot/settings.h"
#include "files/settings_file.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace vantrel::files {

// settings.ini in the config folder, and the thread list the user imported,
// edited or read from the boards in threads.txt of the data folder.
QString SettingsFile(const QString& configFolder);
QString ThreadListFile(const QString& dataFolder);
// Removes the kept settings and thread list; one line for each file removed or not removable.
QStringList ResetKept(const QString& configFolder, const QString& dataFolder, bool* ok);

// What settings.ini keeps, as a start takes it. What is missing or unusable
// keeps its first-start value, and `said` has the line that says so.
struct KeptStart {
  std::optional<KeptValues> values;    // nothing when no file is kept, or it cannot be read
  bool damaged = false;                // the file is there and QSettings cannot parse it
  std::optional<std::string> replies;  // the reply texts, UTF-8 with "\r\n" between lines
  std::string forumBase;               // the user's forum, normalised; empty when none (or unusable)
  QStringList said;
};
KeptStart ReadKeptStart(const QString& configFolder);

// The kept thread list's file; empty when there is none to load (`said`
// then tells of one that is there and cannot be read).
QString KeptThreadList(const QString& dataFolder, QStringList* said);
// The list a start loads, UTF-8 with "\r\n" between lines: the kept file's,
// else the built-in list of `builtinBase` (empty: none), else none.
std::string StartThreadList(const QString& keptFile, const std::string& builtinBase);

// A run's settings from what is kept, each missing value its first-start
// one: a box's text taken as the window takes it, a check, a limit within
// its range; and the texts.
bot::Settings SettingsOf(const KeptValues& values);

}  // namespace vantrel::files
