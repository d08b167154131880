#include "ui/kept_settings.h"

#include "net/text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/files/list_file.h"
#include "ui/main_window.h"
#include "ui/system_text_edit.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTimer>

#include <cstdio>

namespace vantrel::ui {

using namespace controls;

namespace {

constexpr int kSaveDelayMs = 500;

QString NumberKey(Name box) { return QStringLiteral("numbers/") + ControlName(box); }
QString CheckKey(Name box) { return QStringLiteral("checks/") + ControlName(box); }
QString TextKey(Name box) { return QStringLiteral("texts/") + ControlName(box); }
// The limits of 更多设置, which no control of the window shows.
QString SpreadKey() { return QStringLiteral("more/spread_percent"); }
QString DailyCapKey() { return QStringLiteral("more/daily_cap"); }

// What a numeric box may be given back: the digits of a whole number, as the
// boxes and their adjusters make them.
bool IsNumberText(const QString& text) {
  if (text.isEmpty() || text.size() > 9) return false;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

void Say(const QString& line) { std::fprintf(stderr, "vantrel: %s\n", qPrintable(line)); }

}  // namespace

KeptSettings::KeptSettings(MainWindow& window, QString configFolder, QString dataFolder)
    : QObject(&window),
      window_(window),
      configFolder_(std::move(configFolder)),
      dataFolder_(std::move(dataFolder)),
      saveTimer_(new QTimer(this)) {
  saveTimer_->setSingleShot(true);
  saveTimer_->setInterval(kSaveDelayMs);
  connect(saveTimer_, &QTimer::timeout, this, &KeptSettings::Save);
  Restore();
  // Connected after the restore: putting the kept values back changes nothing to keep.
  for (const TextDefault& d : kNumberDefaults) {
    if (auto* box = window_.findChild<QLineEdit*>(ControlName(d.box)))
      connect(box, &QLineEdit::textChanged, this, &KeptSettings::SettingsChanged);
  }
  for (const CheckDefault& d : kCheckDefaults) {
    if (auto* check = window_.findChild<QCheckBox*>(ControlName(d.box)))
      connect(check, &QCheckBox::toggled, this, &KeptSettings::SettingsChanged);
  }
  if (auto* replies = window_.findChild<SystemTextEdit*>(ControlName(kReplyTextBox)))
    connect(replies, &SystemTextEdit::contentChanged, this, &KeptSettings::SettingsChanged);
  if (auto* list = window_.findChild<SystemTextEdit*>(ControlName(kThreadListBox)))
    connect(list, &SystemTextEdit::contentChanged, this, &KeptSettings::ListChanged);
  connect(&window_, &MainWindow::moreSettingsChanged, this, &KeptSettings::SettingsChanged);
}

QString KeptSettings::SettingsFile(const QString& configFolder) {
  return QDir(configFolder).filePath(QStringLiteral("settings.ini"));
}

QString KeptSettings::ThreadListFile(const QString& dataFolder) {
  return QDir(dataFolder).filePath(QStringLiteral("threads.txt"));
}

bool KeptSettings::MakePrivateFolder(const QString& folder) {
  if (QFileInfo(folder).isDir()) return true;
  if (!QDir().mkpath(folder)) return false;
  return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
  QSettings kept(path, QSettings::IniFormat);
  if (kept.status() != QSettings::NoError) {
    Say(QStringLiteral("the settings in %1 are damaged: the first-start values are used").arg(path));
    damaged_ = true;
    return;
  }
  QStringList unusable;
  for (const TextDefault& d : kNumberDefaults) {
    const QVariant v = kept.value(NumberKey(d.box));
    auto* box = window_.findChild<QLineEdit*>(ControlName(d.box));
    if (v.typeId() == QMetaType::QString && IsNumberText(v.toString())) {
      if (box != nullptr) box->setText(v.toString());
    } else {
      unusable << ControlName(d.box);
    }
  }
  for (const CheckDefault& d : kCheckDefaults) {
    const QString v = kept.value(CheckKey(d.box)).toString();
    auto* check = window_.findChild<QCheckBox*>(ControlName(d.box));
    if (v == u"true" || v == u"false") {
      if (check != nullptr) check->setChecked(v == u"true");
    } else {
      unusable << ControlName(d.box);
    }
  }
  const QVariant replies = kept.value(TextKey(kReplyTextBox));
  if (replies.typeId() == QMetaType::QByteArray) {
    // Kept as the files users hold are: code page 936 bytes.
    const QByteArray bytes = replies.toByteArray();
    window_.SetText(kReplyTextBox,
                    net::TextOfFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
  } else {
    unusable << ControlName(kReplyTextBox);
  }
  // Files kept before these limits existed lack them: they are off, as at a first start, and nothing is said.
  MoreSettings more;
  const struct {
    QString key;
    int max;
    int& value;
  } limits[] = {{SpreadKey(), MoreSettings::kSpreadMax, more.spreadPercent},
                {DailyCapKey(), MoreSettings::kDailyCapMax, more.dailyCap}};
  for (const auto& limit : limits) {
    if (!kept.contains(limit.key)) continue;
    const QVariant v = kept.value(limit.key);
    if (v.typeId() == QMetaType::QString && IsNumberText(v.toString()) && v.toString().toInt() <= limit.max) {
      limit.value = v.toString().toInt();
    } else {
      unusable << limit.key;
    }
  }
  window_.SetMoreSettings(more);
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
    MakePrivateFolder(configFolder_);
    if (damaged_) {
      // QSettings leaves a file it cannot parse as it is: it is set aside, for the user to look at.
      damaged_ = false;
      const QString aside = path + QStringLiteral(".damaged");
      QFile::remove(aside);
      if (!QFile::rename(path, aside)) QFile::remove(path);
    }
    QSettings kept(path, QSettings::IniFormat);
    kept.clear();  // whatever a damaged file held goes
    for (const TextDefault& d : kNumberDefaults) {
      if (auto* box = window_.findChild<QLineEdit*>(ControlName(d.box))) kept.setValue(NumberKey(d.box), box->text());
    }
    for (const CheckDefault& d : kCheckDefaults) {
      if (auto* check = window_.findChild<QCheckBox*>(ControlName(d.box)))
        kept.setValue(CheckKey(d.box), check->isChecked());
    }
    kept.setValue(SpreadKey(), QString::number(window_.moreSettings().spreadPercent));
    kept.setValue(DailyCapKey(), QString::number(window_.moreSettings().dailyCap));
    const std::string replies = net::FileBytesOf(window_.ReadText(kReplyTextBox));
    kept.setValue(TextKey(kReplyTextBox), QByteArray(replies.data(), static_cast<qsizetype>(replies.size())));
    kept.sync();
    if (kept.status() != QSettings::NoError) Say(QStringLiteral("cannot write the settings to %1").arg(path));
  }
  if (listDirty_) {
    listDirty_ = false;
    MakePrivateFolder(dataFolder_);
    const std::string failure = WriteListFile(QFile::encodeName(ThreadListFile(dataFolder_)).toStdString(),
                                              net::FileBytesOf(window_.ReadText(kThreadListBox)));
    if (!failure.empty()) std::fprintf(stderr, "vantrel: %s\n", failure.c_str());
  }
}

}  // namespace vantrel::ui
