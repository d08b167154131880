#pragma once

#include "bot/settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <iterator>
#include <optional>

namespace vantrel::files {

// What settings.ini holds, by the rows of bot::kSettingTable, each value as
// the window may take it: a numeric box's text (1 to 9 ASCII digits), a check
// box's state, a limit's number within its range; and the reply texts' bytes
// (code page 936 when it holds them, as the files users hold are). A value
// that is not there is empty; one that is there and unusable is empty too,
// and its key is in `unusable` (a missing limit is not: files kept before the
// limits existed lack them).
struct KeptValues {
  template <typename T>
  using PerSetting = std::array<std::optional<T>, std::size(bot::kSettingTable)>;
  PerSetting<QString> boxes;  // kBox rows
  PerSetting<bool> checks;    // kCheck rows
  PerSetting<int> limits;     // kLimit rows
  std::optional<QByteArray> replyBytes;
  // The forum: its address as the user set it (empty when none is kept),
  // and how its boards are read (first-start values where none is kept or
  // usable).
  QString forumAddress;
  bot::BoardSettings boards;
  QStringList unusable;
};

// The key settings.ini keeps a setting of bot::kSettingTable under.
QString KeptKey(bot::SettingId id);
// The key of the forum's address (KeptValues::forumAddress).
QString ForumAddressKey();

// Reads the file; false when QSettings finds it damaged (then `values` holds nothing).
bool ReadKeptSettings(const QString& path, KeptValues* values);
// Writes every value anew, the empty ones left out; false when the file could not be written.
bool WriteKeptSettings(const QString& path, const KeptValues& values);

}  // namespace vantrel::files
