// The kept settings file on arbitrary bytes, read as the program reads it at
// start (ReadKeptSettings: settings.ini in ini form through QSettings, each
// value checked as the window may take it) and written as it keeps the
// window's values (WriteKeptSettings).
//
// Reading never crashes or hangs; what it gives is usable: numbers of 1 to 9
// ASCII digits, limits and the boards' pages within their ranges, boards
// above 0 and each once, reply texts that read as UTF-8.
// What the program keeps of what it read comes back at the next start: the
// values written are all read back as usable and the same, the reply texts'
// bytes unchanged. So do reply texts of any bytes the user may put in the box.
#include "fuzz_support.h"
#include "net/file_text.h"
#include "files/settings_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vantrel;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_settings: %s\n", what);
  std::abort();
}

QString NextPath() {
  static std::uint64_t n = 0;
  return QString::fromStdString(fuzzing::TemporaryFolder() + "/settings-" + std::to_string(++n) + ".ini");
}

std::string RepliesOf(const QByteArray& bytes) {
  return net::TextOfFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// What a start takes from the file is usable as the window's values.
void CheckUsable(const files::KeptValues& read) {
  for (const auto& number : read.boxes) {
    if (!number) continue;
    if (number->isEmpty() || number->size() > 9) Fail("a number box's value of the wrong length");
    for (const QChar c : *number)
      if (c < u'0' || c > u'9') Fail("a number box's value that is not digits");
  }
  for (std::size_t i = 0; i < std::size(bot::kSettingTable); ++i) {
    const bot::SettingRow& s = bot::kSettingTable[i];
    if (read.boxes[i] && s.kind != bot::SettingKind::kBox) Fail("a number box's value for another kind");
    if (read.checks[i] && s.kind != bot::SettingKind::kCheck) Fail("a check box's value for another kind");
    if (!read.limits[i]) continue;
    if (s.kind != bot::SettingKind::kLimit) Fail("a limit's value for another kind");
    if (*read.limits[i] < 0 || *read.limits[i] > s.upper) Fail("a limit out of its range");
  }
  const bot::BoardSettings& b = read.boards;
  if (b.pages < bot::BoardSettings::kFewestPages || b.pages > bot::BoardSettings::kMostPages)
    Fail("the boards' pages out of their range");
  for (const int fid : b.boards)
    if (fid <= 0 || std::count(b.boards.begin(), b.boards.end(), fid) != 1) Fail("a board that is no board, or twice");
  if (read.replyBytes && !fuzzing::IsUtf8(RepliesOf(*read.replyBytes))) Fail("the kept reply texts are not UTF-8");
}

// The window's values, every one set, as the program keeps them: the next start shows the same.
void CheckKeptComesBack(files::KeptValues held) {
  for (std::size_t i = 0; i < std::size(bot::kSettingTable); ++i) {
    const bot::SettingRow& s = bot::kSettingTable[i];
    if (s.kind == bot::SettingKind::kBox && !held.boxes[i]) held.boxes[i] = QString::number(s.first);
    if (s.kind == bot::SettingKind::kCheck && !held.checks[i]) held.checks[i] = s.first != 0;
  }
  if (!held.replyBytes) held.replyBytes = QByteArray();
  held.unusable.clear();
  const QString path = NextPath();
  if (!files::WriteKeptSettings(path, held)) Fail("the settings could not be written");
  files::KeptValues again;
  const bool read = files::ReadKeptSettings(path, &again);
  QFile::remove(path);
  if (!read) Fail("a file the program wrote reads as damaged");
  if (!again.unusable.isEmpty()) Fail("a value the program wrote reads back as unusable");
  if (again.boxes != held.boxes) Fail("a number box's value did not come back");
  if (again.checks != held.checks) Fail("a check box's value did not come back");
  if (again.limits != held.limits) Fail("a limit did not come back");
  if (again.boards != held.boards) Fail("the boards' settings did not come back");
  if (again.forumAddress != held.forumAddress) Fail("the forum's address did not come back");
  if (again.replyBytes != held.replyBytes) Fail("the reply texts' bytes did not come back");
  if (net::FileBytesOf(RepliesOf(*again.replyBytes)) != held.replyBytes->toStdString())
    Fail("keeping the reply texts again changes their bytes");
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
  files::KeptValues read;
  const bool readable = files::ReadKeptSettings(path, &read);
  QFile::remove(path);
  CheckUsable(read);
  if (!readable) return 0;  // damaged: the first-start values, and the file is set aside
  // What the window then holds: the usable values, with the texts as the box shows them.
  files::KeptValues held = read;
  if (held.replyBytes) {
    const std::string bytes = net::FileBytesOf(RepliesOf(*held.replyBytes));
    held.replyBytes = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  CheckKeptComesBack(held);

  // Reply texts of whatever the user put in the box.
  const std::string typed = net::FileBytesOf(
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).toStdString());
  held.replyBytes = QByteArray(typed.data(), static_cast<qsizetype>(typed.size()));
  CheckKeptComesBack(held);
  return 0;
}
