#pragma once

// What the soak run and the measuring run share: the practice forum in a
// forked child process, and readers of /proc.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vantrel::soak {

// ---------------------------------------------------------------------------
// The forum in a child process, driven by one command line at a time over a
// socket pair; each command gets one answer line.

// Requests the forum received so far, by kind, and the replies it accepted.
struct ForumCounts {
  long total = 0, reply = 0, page = 0, recommend = 0, credit = 0, task = 0, other = 0, accepted = 0;
};

// What one user got accepted so far.
struct UserCounts {
  long posts = 0;
  long recommendations = 0;
};

// The fault phases the soak run moves through, by the names "phase" takes.
inline constexpr const char* kPhases[] = {"normal",          "slow",           "hang",       "reset", "5xx",
                                          "dropped-session", "closed-threads", "posting-gap"};
inline constexpr int kPhaseCount = sizeof kPhases / sizeof kPhases[0];

// One line from fd within timeoutMs (-1: no limit), without its line feed.
bool ReadLine(int fd, std::string& line, int timeoutMs);
bool WriteLine(int fd, const std::string& line);

// The child's commands: "session USER" (a session token), "drop", "phase NAME",
// "stats" (ForumCounts), "user USER" (UserCounts).
class ForumProcess {
 public:
  // Forks the child and waits for its addresses. Call it before any thread exists.
  bool Start();
  std::string Ask(const std::string& cmd);
  ForumCounts Counts();
  UserCounts User(const std::string& user);
  // Closing our end ends the child; bounded, then killed.
  void Stop();

  pid_t pid() const { return pid_; }
  const std::string& base() const { return base_; }
  const std::string& maker() const { return maker_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string base_, maker_;
};

// ---------------------------------------------------------------------------
// /proc

std::string ReadFirstLine(const std::string& path);
// The number after "field:" in a /proc status-like file; 0 when missing.
long StatusField(const std::string& statusPath, const char* field);
// Names in a folder, without the dot entries.
std::vector<std::string> DirEntries(const std::string& path);
// Every process below pid, children before their own children.
void Descendants(pid_t pid, std::vector<pid_t>& out);

}  // namespace vantrel::soak
