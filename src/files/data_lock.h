#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace vantrel::files {

// One program on the kept files at a time: the window and the console
// program each hold this lock, beside the files in the data folder (a cron
// job has no runtime folder), for as long as they run. A lock left by a
// program that died is taken over.
class DataLock {
 public:
  explicit DataLock(QString file);
  ~DataLock();
  DataLock(const DataLock&) = delete;
  DataLock& operator=(const DataLock&) = delete;

  enum class Claim {
    kHeld,         // this program holds it now
    kHeldByOther,  // another program holds it: see Holder()
    kFailed,       // the lock file cannot be made (the folder is not writable)
  };
  Claim Take();

  // Who holds the lock, as far as its file tells.
  struct Holder {
    qint64 pid = 0;
    QString program;  // the file name of its program: "vantrel" (the window) or "vantrel-cli"
    bool window() const { return !program.startsWith(QStringLiteral("vantrel-cli")); }
  };
  Holder HeldBy() const;

 private:
  QString file_;
  std::unique_ptr<QLockFile> lock_;
};

}  // namespace vantrel::files
