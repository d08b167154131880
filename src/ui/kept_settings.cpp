#include "ui/kept_settings.h"

#include "ui/paths.h"

#include "net/file_text.h"
#include "platform/diagnostics.h"
#include "files/list_file.h"
#include "files/settings_file.h"
#include "ui/forum_place.h"
#include "ui/settings_panel.h"
#include "ui/system_text_edit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace vantrel::ui {

namespace {

constexpr int kSaveDelayMs = 500;

void Say(const QString& line) { platform::Diagnose(line.toStdString()); }

}  // namespace

KeptSettings::KeptSettings(SettingsPanel& settings, ForumPlace& forum, SystemTextEdit& replies, SystemTextEdit& threads,
                           QString configFolder, QString dataFolder)
    : QObject(&settings),
      settings_(settings),
      forum_(forum),
      replies_(replies),
      threads_(threads),
      configFolder_(std::move(configFolder)),
      dataFolder_(std::move(dataFolder)),
      saveTimer_(new QTimer(this)) {
  saveTimer_->setSingleShot(true);
  saveTimer_->setInterval(kSaveDelayMs);
  connect(saveTimer_, &QTimer::timeout, this, &KeptSettings::Save);
  Restore();
  // Connected after the restore: putting the kept values back changes nothing to keep.
  connect(&settings_, &SettingsPanel::changed, this, &KeptSettings::SettingsChanged);
  connect(&forum_, &ForumPlace::keptChanged, this, &KeptSettings::SettingsChanged);
  connect(&replies_, &SystemTextEdit::contentChanged, this, &KeptSettings::SettingsChanged);
  connect(&threads_, &SystemTextEdit::contentChanged, this, &KeptSettings::ListChanged);
}

QString KeptSettings::SettingsFile(const QString& configFolder) {
  return QDir(configFolder).filePath(QStringLiteral("settings.ini"));
}

QString KeptSettings::ThreadListFile(const QString& dataFolder) {
  return QDir(dataFolder).filePath(QStringLiteral("threads.txt"));
}

QStringList KeptSettings::Reset(const QString& configFolder, const QString& dataFolder, bool* ok) {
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

void KeptSettings::Restore() {
  const QString path = SettingsFile(configFolder_);
  const QFileInfo info(path);
  if (!info.exists()) {
    Say(QStringLiteral("no settings kept in %1 yet: the first-start values are used").arg(path));
    return;
  }
  if (!info.isFile() || !info.isReadable()) {
    Say(QStringLiteral("cannot read the settings in %1: the first-start values are used").arg(path));
    return;
  }
  files::KeptValues kept;
  if (!files::ReadKeptSettings(path, &kept)) {
    Say(QStringLiteral("the settings in %1 are damaged: the first-start values are used").arg(path));
    damaged_ = true;
    return;
  }
  settings_.Restore(kept);
  if (kept.replyBytes) {
    // Kept as the files users hold are: code page 936 bytes.
    const QByteArray& bytes = *kept.replyBytes;
    replies_.SetSystemText(
        net::TextOfFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  }
  QStringList unusable = kept.unusable;
  if (!kept.forumAddress.isEmpty()) {
    const QString base = NormalForumBase(kept.forumAddress);
    if (base.isEmpty()) {
      unusable << files::ForumAddressKey();
    } else {
      forum_.RestoreKept(base);
    }
  }
  if (!unusable.isEmpty()) {
    Say(QStringLiteral("%1 holds no usable value for %2: their first-start values are used")
            .arg(path, unusable.join(QStringLiteral(", "))));
  }
}

QString KeptSettings::ThreadListToLoad() const {
  const QString path = ThreadListFile(dataFolder_);
  const QFileInfo info(path);
  if (!info.exists()) return {};
  if (!info.isFile() || !info.isReadable()) {
    Say(QStringLiteral("cannot read the kept thread list %1: the built-in list is loaded").arg(path));
    return {};
  }
  return path;
}

void KeptSettings::EndListLoad(bool fromKeptFile) {
  listLoading_ = false;
  if (fromKeptFile) listKept_ = true;
}

void KeptSettings::SettingsChanged() {
  settingsDirty_ = true;
  saveTimer_->start();
}

void KeptSettings::ListChanged() {
  if (listLoading_ && !listKept_) return;
  listKept_ = true;
  listDirty_ = true;
  saveTimer_->start();
}

void KeptSettings::Save() {
  saveTimer_->stop();
  if (settingsDirty_) {
    settingsDirty_ = false;
    const QString path = SettingsFile(configFolder_);
    Paths::MakePrivateFolder(configFolder_);
    if (damaged_) {
      // QSettings leaves a file it cannot parse as it is: it is set aside, for the user to look at.
      damaged_ = false;
      const QString aside = path + QStringLiteral(".damaged");
      QFile::remove(aside);
      if (!QFile::rename(path, aside)) QFile::remove(path);
    }
    files::KeptValues kept = settings_.Values();
    if (!forum_.KeptBase().isEmpty()) kept.forumAddress = forum_.KeptBase() + u'/';
    const std::string replies = net::FileBytesOf(replies_.SystemText());
    kept.replyBytes = QByteArray(replies.data(), static_cast<qsizetype>(replies.size()));
    if (!files::WriteKeptSettings(path, kept)) Say(QStringLiteral("cannot write the settings to %1").arg(path));
  }
  if (listDirty_) {
    listDirty_ = false;
    Paths::MakePrivateFolder(dataFolder_);
    const std::string failure =
        files::WriteListFile(Paths::Utf8(ThreadListFile(dataFolder_)), net::FileBytesOf(threads_.SystemText()));
    if (!failure.empty()) platform::Diagnose(failure);
  }
}

}  // namespace vantrel::ui
