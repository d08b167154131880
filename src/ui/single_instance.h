#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace vantrel::ui {

// One program per user: the first start holds a lock and listens; a later
// start finds the lock held, asks the first to bring its window forward, and
// ends. A lock left by a program that died is taken over.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // `folder`: where the lock and the socket live (the user's runtime folder).
  explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this is the first start; it then listens for later ones.
  bool Claim();
  // From a later start: asks the first to come forward; true when it answered.
  bool WakeFirst();

 signals:
  void wakeRequested();

 private:
  QString lockPath_;
  QString socketPath_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

}  // namespace vantrel::ui
