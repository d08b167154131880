#include "ui/kept_settings.h"

#include "files/paths.h"

#include "files/kept_files.h"
#include "files/list_file.h"
#include "files/settings_file.h"
#include "net/file_text.h"
#include "platform/diagnostics.h"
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

QString KeptSettings::SettingsFile(const QString& configFolder) { return files::SettingsFile(configFolder); }

QString KeptSettings::ThreadListFile(const QString& dataFolder) { return files::ThreadListFile(dataFolder); }

QStringList KeptSettings::Reset(const QString& configFolder, const QString& dataFolder, bool* ok) {
  return files::ResetKept(configFolder, dataFolder, ok);
}

void KeptSettings::Restore() {
  const files::KeptStart kept = files::ReadKeptStart(configFolder_);
  damaged_ = kept.damaged;
  if (kept.values) settings_.Restore(*kept.values);
  if (kept.replies) replies_.SetSystemText(*kept.replies);
  if (!kept.forumBase.empty()) forum_.RestoreKept(QString::fromStdString(kept.forumBase));
  for (const QString& line : kept.said) Say(line);
}

QString KeptSettings::ThreadListToLoad() const {
  QStringList said;
  const QString path = files::KeptThreadList(dataFolder_, &said);
  for (const QString& line : said) Say(line);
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
    files::Paths::MakePrivateFolder(configFolder_);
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
    files::Paths::MakePrivateFolder(dataFolder_);
    const std::string failure =
        files::WriteListFile(files::Paths::Utf8(ThreadListFile(dataFolder_)), net::FileBytesOf(threads_.SystemText()));
    if (!failure.empty()) platform::Diagnose(failure);
  }
}

}  // namespace vantrel::ui
