#include "files/data_lock.h"

#include "files/paths.h"

#include <QFileInfo>
#include <QLockFile>

namespace vantrel::files {

DataLock::DataLock(QString file) : file_(std::move(file)), lock_(std::make_unique<QLockFile>(file_)) {
  // Only a holder that is gone makes the lock stale, however long a run lasts.
  lock_->setStaleLockTime(0);
}

DataLock::~DataLock() = default;

DataLock::Claim DataLock::Take() {
  if (!Paths::MakePrivateFolder(QFileInfo(file_).path())) return Claim::kFailed;
  if (lock_->tryLock(0)) return Claim::kHeld;
  return lock_->error() == QLockFile::LockFailedError ? Claim::kHeldByOther : Claim::kFailed;
}

DataLock::Holder DataLock::HeldBy() const {
  Holder holder;
  QString host;
  lock_->getLockInfo(&holder.pid, &host, &holder.program);
  return holder;
}

}  // namespace vantrel::files
