#pragma once

#include "ui/controls.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <iterator>
#include <optional>

namespace vantrel::ui {

// The user's own limits, off by default; published with the other settings.
struct MoreSettings {
  static constexpr int kSpreadMax = 90;
  static constexpr int kDailyCapMax = 100000;
  int spreadPercent = 0;  // each wait between replies drawn from the interval ± this percentage
  int dailyCap = 0;       // replies the forum takes a day; 0: no cap
  static constexpr int kSignInTaskMax = 1000000;
  int signInTask = 5;  // the number of the forum's daily sign-in task
  bool operator==(const MoreSettings&) const = default;
};

// What settings.ini holds, each value as the window may take it: the numeric
// boxes' texts (1 to 9 ASCII digits), the check boxes, the reply texts' bytes
// (code page 936, as the files users hold are) and the limits. A value that
// is not there is empty; one that is there and unusable is empty too, and
// its key is in `unusable`. The order of the boxes is that of
// controls::kNumberDefaults and controls::kCheckDefaults.
struct KeptValues {
  std::array<std::optional<QString>, std::size(controls::kNumberDefaults)> numbers;
  std::array<std::optional<bool>, std::size(controls::kCheckDefaults)> checks;
  std::optional<QByteArray> replyBytes;
  MoreSettings more;  // files kept before the limits existed lack them: off, and nothing is said
  QStringList unusable;
};

// Reads the file; false when QSettings finds it damaged (then `values` holds nothing).
bool ReadKeptSettings(const QString& path, KeptValues* values);
// Writes every value anew, the empty ones left out; false when the file could not be written.
bool WriteKeptSettings(const QString& path, const KeptValues& values);

}  // namespace vantrel::ui
