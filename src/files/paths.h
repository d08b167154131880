#pragma once

#include <QString>

#include <string>

namespace vantrel::files {

// Where the program keeps things in the user's folders, for the program's
// application and organization names (so that a test's XDG folders are
// its own). Each is computed here alone.
struct Paths {
  static QString ConfigFolder();     // settings.ini
  static QString DataFolder();       // threads.txt, the reply record, and the two below
  static QString ReplyRecordFile();  // what the account replied to, and threads that take no reply
  static QString SignInTaskFile();   // each forum's daily sign-in task of its last day
  static QString LogFolder();        // one log file a day
  static QString BrowserFolder();    // the browser's kept profile, its cookies among them
  static QString BrowserCookieFile();
  static QString CacheFolder();         // what may go at any time
  static QString BrowserCacheFolder();  // the browser's page cache
  static QString RuntimeFolder();       // the window's socket: a second start brings the first window forward
  static QString DataLockFile();        // held by the program that uses the kept files (window or console)
  // The built-in thread list's scratch copy, made afresh at each start in `cacheFolder`.
  static QString BuiltinListFile(const QString& cacheFolder);
  // Makes the folder, for the owner only, if it is not there; true when it is now.
  static bool MakePrivateFolder(const QString& folder);
  // A path as the files below the window take it: UTF-8 on every system (the
  // system's 8-bit encoding would be an ANSI code page on Windows).
  static std::string Utf8(const QString& path) { return path.toStdString(); }
};

}  // namespace vantrel::files
