#pragma once

#include "bot/settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <iterator>
#include <optional>

namespace vantrel::ui {

// The user's own limits, off by default; published with the other settings.
struct MoreSettings {
  int spreadPercent = bot::FirstValue(bot::SettingId::kSpread);  // each wait drawn from the interval ± this percentage
  int dailyCap = bot::FirstValue(bot::SettingId::kDailyCap);     // replies the forum takes a day; 0: no cap
  int signInTask = bot::FirstValue(bot::SettingId::kSignInTask);  // the number of the forum's daily sign-in task
  bool operator==(const MoreSettings&) const = default;
  // Each value brought into its range.
  MoreSettings Clamped() const;
  // The field of a kLimit row.
  int& Limit(bot::SettingId id);
  int Limit(bot::SettingId id) const { return const_cast<MoreSettings*>(this)->Limit(id); }
};

// What settings.ini holds, by the rows of bot::kSettingTable, each value as
// the window may take it: a numeric box's text (1 to 9 ASCII digits), a check
// box's state, a limit's number within its range; and the reply texts' bytes
// (code page 936 when it holds them, as the files users hold are). A value
// that is not there is empty; one that is there and unusable is empty too,
// and its key is in `unusable` (a missing limit is not: files kept before the
// limits existed lack them).
struct KeptValues {
  std::array<std::optional<QString>, std::size(bot::kSettingTable)> boxes;  // kBox rows
  std::array<std::optional<bool>, std::size(bot::kSettingTable)> checks;    // kCheck rows
  MoreSettings more;
  std::optional<QByteArray> replyBytes;
  // The forum: its address as the user set it (forum/address; empty when
  // none is kept), and how its boards are read.
  QString forumAddress;
  bot::BoardSettings boards;
  QStringList unusable;
};

// Reads the file; false when QSettings finds it damaged (then `values` holds nothing).
bool ReadKeptSettings(const QString& path, KeptValues* values);
// Writes every value anew, the empty ones left out; false when the file could not be written.
bool WriteKeptSettings(const QString& path, const KeptValues& values);

}  // namespace vantrel::ui
