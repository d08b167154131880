#include "files/kept_files.h"

#include "files/list_file.h"
#include "files/paths.h"
#include "files/thread_list.h"
#include "forum/forum_address.h"
#include "net/file_text.h"
#include "net/setting_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace vantrel::files {

QString SettingsFile(const QString& configFolder) {
  return QDir(configFolder).filePath(QStringLiteral("settings.ini"));
}

QString ThreadListFile(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("threads.txt")); }

QStringList ResetKept(const QString& configFolder, const QString& dataFolder, bool* ok) {
  QStringList lines;
  *ok = true;
  const QString settings = SettingsFile(configFolder);
  for (const QString& path : {settings, settings + QStringLiteral(".lock"), ThreadListFile(dataFolder)}) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) continue;
    if (QFile::remove(path)) {
      if (!path.endsWith(QStringLiteral(".lock"))) lines << QStringLiteral("removed %1").arg(path);
    } else {
      *ok = false;
      lines << QStringLiteral("cannot remove %1").arg(path);
    }
  }
  if (lines.isEmpty()) lines << QStringLiteral("nothing kept in %1 or %2").arg(configFolder, dataFolder);
  return lines;
}

KeptStart ReadKeptStart(const QString& configFolder) {
  KeptStart start;
  const QString path = SettingsFile(configFolder);
  const QFileInfo info(path);
  if (!info.exists()) {
    start.said << QStringLiteral("no settings kept in %1 yet: the first-start values are used").arg(path);
    return start;
  }
  if (!info.isFile() || !info.isReadable()) {
    start.said << QStringLiteral("cannot read the settings in %1: the first-start values are used").arg(path);
    return start;
  }
  KeptValues kept;
  if (!ReadKeptSettings(path, &kept)) {
    start.said << QStringLiteral("the settings in %1 are damaged: the first-start values are used").arg(path);
    start.damaged = true;
    return start;
  }
  if (kept.replyBytes) {
    // Kept as the files users hold are: code page 936 bytes.
    const QByteArray& bytes = *kept.replyBytes;
    start.replies = net::TextOfFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  }
  QStringList unusable = kept.unusable;
  if (!kept.forumAddress.isEmpty()) {
    const std::optional<forum::ForumAddress> address = forum::ParseForumAddress(kept.forumAddress.toStdString());
    if (address) {
      start.forumBase = address->Base();
    } else {
      unusable << ForumAddressKey();
    }
  }
  if (!unusable.isEmpty()) {
    start.said << QStringLiteral("%1 holds no usable value for %2: their first-start values are used")
                      .arg(path, unusable.join(QStringLiteral(", ")));
  }
  start.values = std::move(kept);
  return start;
}

QString KeptThreadList(const QString& dataFolder, QStringList* said) {
  const QString path = ThreadListFile(dataFolder);
  const QFileInfo info(path);
  if (!info.exists()) return {};
  if (!info.isFile() || !info.isReadable()) {
    if (said != nullptr)
      *said << QStringLiteral("cannot read the kept thread list %1: the built-in list is loaded").arg(path);
    return {};
  }
  return path;
}

std::string StartThreadList(const QString& keptFile, const std::string& builtinBase) {
  if (!keptFile.isEmpty()) return net::TextOfFile(ReadListFile(Paths::Utf8(keptFile)));
  if (!builtinBase.empty()) return BuiltinThreadList(builtinBase);
  return {};
}

bot::Settings SettingsOf(const KeptValues& values) {
  bot::Settings out;
  for (const bot::SettingRow& s : bot::kSettingTable) {
    const std::size_t i = static_cast<std::size_t>(s.id);
    switch (s.kind) {
      case bot::SettingKind::kBox:
        if (values.boxes[i]) bot::SetValue(out, s, net::IntValue(values.boxes[i]->toStdString()));
        break;
      case bot::SettingKind::kCheck:
        if (values.checks[i]) bot::SetValue(out, s, *values.checks[i] ? 1 : 0);
        break;
      case bot::SettingKind::kLimit:
        if (values.limits[i]) bot::SetValue(out, s, std::clamp(*values.limits[i], s.lower, s.upper));
        break;
    }
  }
  out.boards = values.boards;
  out.boards.pages = std::clamp(out.boards.pages, bot::BoardSettings::kFewestPages, bot::BoardSettings::kMostPages);
  return out;
}

}  // namespace vantrel::files
