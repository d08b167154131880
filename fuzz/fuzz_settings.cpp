// The kept settings file on arbitrary bytes, read as the program reads it at
// start: settings.ini in ini form through QSettings, the program's keys, and
// the tests its values must pass (a number box takes 1 to 9 ASCII digits, a
// check box "true" or "false", the reply texts code page 936 bytes, a limit
// a whole number up to its top). The reading itself sits in the window's
// KeptSettings; this target follows it key by key.
//
// Reading never crashes or hangs, and the reply texts it gives are UTF-8.
// What the program keeps of what it read comes back at the next start: the
// values written as the program writes them are all read back as usable and
// the same, the reply texts' bytes unchanged. So do reply texts of any bytes
// the user may put in the box.
#include "fuzz_support.h"
#include "net/text.h"
#include "ui/control_name.h"
#include "ui/controls.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vantrel;
using namespace vantrel::controls;
using ui::ControlName;

namespace {

// The tops of the two limits the program keeps (MoreSettings::kSpreadMax and kDailyCapMax).
constexpr int kSpreadMax = 90;
constexpr int kDailyCapMax = 100000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_settings: %s\n", what);
  std::abort();
}

QString NumberKey(Name box) { return QStringLiteral("numbers/") + ControlName(box); }
QString CheckKey(Name box) { return QStringLiteral("checks/") + ControlName(box); }
QString TextKey(Name box) { return QStringLiteral("texts/") + ControlName(box); }
const QString kSpreadKey = QStringLiteral("more/spread_percent");
const QString kDailyCapKey = QStringLiteral("more/daily_cap");

bool IsNumberText(const QString& text) {
  if (text.isEmpty() || text.size() > 9) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// What the window holds after a start.
struct Held {
  bool damaged = false;
  std::array<QString, std::size(kNumberDefaults)> numbers;
  std::array<bool, std::size(kCheckDefaults)> checks{};
  bool repliesKept = false;
  QByteArray replyBytes;  // as kept
  std::string replies;    // as the box shows them (UTF-8)
  int spread = 0;
  int dailyCap = 0;
  QStringList unusable;
};

Held Read(const QString& path) {
  Held held;
  for (std::size_t i = 0; i < std::size(kNumberDefaults); ++i)
    held.numbers[i] =
        QString::fromUtf8(kNumberDefaults[i].text.data(), static_cast<qsizetype>(kNumberDefaults[i].text.size()));
  for (std::size_t i = 0; i < std::size(kCheckDefaults); ++i) held.checks[i] = kCheckDefaults[i].checked;
  QSettings kept(path, QSettings::IniFormat);
  if (kept.status() != QSettings::NoError) {
    held.damaged = true;
    return held;
  }
  for (std::size_t i = 0; i < std::size(kNumberDefaults); ++i) {
    const QVariant v = kept.value(NumberKey(kNumberDefaults[i].box));
    if (v.typeId() == QMetaType::QString && IsNumberText(v.toString())) {
      held.numbers[i] = v.toString();
    } else {
      held.unusable << NumberKey(kNumberDefaults[i].box);
    }
  }
  for (std::size_t i = 0; i < std::size(kCheckDefaults); ++i) {
    const QString v = kept.value(CheckKey(kCheckDefaults[i].box)).toString();
    if (v == u"true" || v == u"false") {
      held.checks[i] = v == u"true";
    } else {
      held.unusable << CheckKey(kCheckDefaults[i].box);
    }
  }
  const QVariant replies = kept.value(TextKey(kReplyTextBox));
  if (replies.typeId() == QMetaType::QByteArray) {
    held.repliesKept = true;
    held.replyBytes = replies.toByteArray();
    held.replies = net::TextOfFile(
        std::string_view(held.replyBytes.constData(), static_cast<std::size_t>(held.replyBytes.size())));
  } else {
    held.unusable << TextKey(kReplyTextBox);
  }
  const struct {
    QString key;
    int max;
    int& value;
  } limits[] = {{kSpreadKey, kSpreadMax, held.spread}, {kDailyCapKey, kDailyCapMax, held.dailyCap}};
  for (const auto& limit : limits) {
    if (!kept.contains(limit.key)) continue;
    const QVariant v = kept.value(limit.key);
    if (v.typeId() == QMetaType::QString && IsNumberText(v.toString()) && v.toString().toInt() <= limit.max) {
      limit.value = v.toString().toInt();
    } else {
      held.unusable << limit.key;
    }
  }
  return held;
}

// As the program keeps the window's values: the whole file anew.
void Write(const QString& path, const Held& held) {
  QSettings kept(path, QSettings::IniFormat);
  kept.clear();
  for (std::size_t i = 0; i < std::size(kNumberDefaults); ++i)
    kept.setValue(NumberKey(kNumberDefaults[i].box), held.numbers[i]);
  for (std::size_t i = 0; i < std::size(kCheckDefaults); ++i)
    kept.setValue(CheckKey(kCheckDefaults[i].box), held.checks[i]);
  kept.setValue(kSpreadKey, QString::number(held.spread));
  kept.setValue(kDailyCapKey, QString::number(held.dailyCap));
  const std::string replies = net::FileBytesOf(held.replies);
  kept.setValue(TextKey(kReplyTextBox), QByteArray(replies.data(), static_cast<qsizetype>(replies.size())));
  kept.sync();
  if (kept.status() != QSettings::NoError) Fail("the settings could not be written");
}

QString NextPath() {
  static std::uint64_t n = 0;
  return QString::fromStdString(fuzzing::TemporaryFolder() + "/settings-" + std::to_string(++n) + ".ini");
}

// What the window held is kept, and the next start shows the same.
void CheckKeptComesBack(const Held& held) {
  const QString path = NextPath();
  Write(path, held);
  const Held again = Read(path);
  QFile::remove(path);
  if (again.damaged) Fail("a file the program wrote reads as damaged");
  if (!again.unusable.isEmpty()) Fail("a value the program wrote reads back as unusable");
  if (again.numbers != held.numbers) Fail("a number box's value did not come back");
  if (again.checks != held.checks) Fail("a check box's value did not come back");
  if (again.spread != held.spread || again.dailyCap != held.dailyCap) Fail("a limit did not come back");
  const std::string bytes = net::FileBytesOf(held.replies);
  if (again.replyBytes != QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())))
    Fail("the reply texts' bytes did not come back");
  if (net::FileBytesOf(again.replies) != bytes) Fail("keeping the reply texts again changes their bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString path = NextPath();
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
      Fail("cannot write the settings file");
  }
  const Held held = Read(path);
  QFile::remove(path);
  if (held.repliesKept && !fuzzing::IsUtf8(held.replies)) Fail("the kept reply texts are not UTF-8");
  if (held.spread < 0 || held.spread > kSpreadMax || held.dailyCap < 0 || held.dailyCap > kDailyCapMax)
    Fail("a limit out of its range");
  CheckKeptComesBack(held);

  // Reply texts of whatever the user put in the box.
  Held typed = held;
  typed.replies = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).toStdString();
  CheckKeptComesBack(typed);
  return 0;
}
