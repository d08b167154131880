#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

class QTimer;

namespace vantrel::ui {

class ForumPlace;
class SettingsPanel;
class SystemTextEdit;

// What the user set, kept from one run to the next: the numeric boxes, the
// check boxes, the reply texts and the limits of 更多设置 in settings.ini of
// the config folder, and a thread list the user imported or edited in
// threads.txt of the data folder (the built-in list is made afresh each start
// and never kept). Values are written half a second after a change, so a
// crash loses at most that, and when the program ends.
class KeptSettings : public QObject {
  Q_OBJECT

 public:
  // Puts the kept values into the window's controls at once; what is missing
  // or unusable keeps its first-start value, and stderr says so in one line.
  KeptSettings(SettingsPanel& settings, ForumPlace& forum, SystemTextEdit& replies, SystemTextEdit& threads,
               QString configFolder, QString dataFolder);

  static QString SettingsFile(const QString& configFolder);
  static QString ThreadListFile(const QString& dataFolder);
  // Removes the kept settings and thread list; one line for each file removed or not removable.
  static QStringList Reset(const QString& configFolder, const QString& dataFolder, bool* ok);

  // The kept thread list's file; empty when there is none to load.
  QString ThreadListToLoad() const;
  // Around a list that start-up appends, on the window's thread: the
  // built-in list is not the user's, a kept one is.
  void BeginListLoad() { listLoading_ = true; }
  void EndListLoad(bool fromKeptFile);
  // The box holds the user's list (kept, imported, edited, read from the boards).
  bool ListIsUsers() const { return listKept_; }

  void Save();  // what changed, now

 private:
  void Restore();
  void SettingsChanged();
  void ListChanged();

  SettingsPanel& settings_;
  ForumPlace& forum_;
  SystemTextEdit& replies_;
  SystemTextEdit& threads_;
  const QString configFolder_;
  const QString dataFolder_;
  QTimer* saveTimer_;
  bool settingsDirty_ = false;
  bool damaged_ = false;  // the kept file could not be parsed
  bool listDirty_ = false;
  bool listKept_ = false;  // the box holds the user's list: every change of it is kept
  bool listLoading_ = false;
};

}  // namespace vantrel::ui
