#pragma once

#include <QObject>
#include <QString>

namespace vantrel::ui {

// Which forum the program works, and why. In use is the address given for
// this run with --forum-base, else the one the user keeps (更多设置), else the
// build's; a build may have none, and then the program asks for it and asks
// nothing of any forum until it has one. Addresses are as the forum layer
// normalises them: "http(s)://host[:port][/folder]", no final "/".
class ForumPlace : public QObject {
  Q_OBJECT

 public:
  ForumPlace(QString buildBase, QString runBase, QObject* parent = nullptr);

  QString Base() const;  // the forum in use; empty: none yet
  bool Known() const { return !Base().isEmpty(); }
  bool FromRun() const { return !runBase_.isEmpty(); }  // --forum-base holds for this run
  QString RunBase() const { return runBase_; }
  QString BuildBase() const { return buildBase_; }
  QString KeptBase() const { return keptBase_; }  // the user's address; empty: none kept
  // What 更多设置 shows: the user's address, else the build's (the forum of a run without the flag).
  QString ShownBase() const { return keptBase_.isEmpty() ? buildBase_ : keptBase_; }
  // The built-in thread list belongs to the build's forum (and to one given
  // for the run, which the tests and the run command use); a forum the user
  // set gets its list from an import or from its boards.
  bool OffersBuiltinList() const;

  // The user's address (normalised), kept from an earlier run: no signal.
  void RestoreKept(QString base) { keptBase_ = std::move(base); }
  // The user set an address: kept, and in use at once unless the run's flag holds.
  void SetKept(QString base);

 signals:
  void keptChanged();
  // The forum in use is another one now.
  void changed(const QString& base);

 private:
  const QString buildBase_;
  const QString runBase_;
  QString keptBase_;
};

// The address as the forum layer normalises it ("" when it is none).
QString NormalForumBase(const QString& text, QString* why = nullptr);

}  // namespace vantrel::ui
