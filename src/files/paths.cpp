#include "files/paths.h"

#include "files/day_log.h"

#include <QStandardPaths>

namespace vantrel::files {

QString Paths::ConfigFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }
QString Paths::DataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation); }
QString Paths::LogFolder() { return DataFolder() + QStringLiteral("/logs"); }
QString Paths::BrowserFolder() { return DataFolder() + QStringLiteral("/browser"); }
QString Paths::ReplyRecordFile() { return DataFolder() + QStringLiteral("/reply-record.tsv"); }
QString Paths::SignInTaskFile() { return DataFolder() + QStringLiteral("/sign-in-task.tsv"); }

QString Paths::BrowserCookieFile() { return BrowserFolder() + QStringLiteral("/Cookies"); }
QString Paths::CacheFolder() { return QStandardPaths::writableLocation(QStandardPaths::CacheLocation); }
QString Paths::BrowserCacheFolder() { return CacheFolder() + QStringLiteral("/browser"); }
QString Paths::DataLockFile() { return DataFolder() + QStringLiteral("/in-use.lock"); }
QString Paths::RuntimeFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }
QString Paths::BuiltinListFile(const QString& cacheFolder) {
  return cacheFolder + QStringLiteral("/builtin-thread-list.txt");
}

bool Paths::MakePrivateFolder(const QString& folder) { return files::MakePrivateFolder(Utf8(folder)); }

}  // namespace vantrel::files
