#pragma once

// What the soak run and the measuring run share: the practice forum in a
// forked child process, and readers of /proc.

#include <sys/types.h>

#include <set>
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

// How the requests of a window came: over how many connections, and which of
// them asked to end theirs. HTTP/1.0 requests and those with "Connection:
// close" end their connection after the answer; the others (kept) leave it
// open for the client's next request.
struct ConnectionCounts {
  long requests = 0, connections = 0;  // every request, and the distinct connections they came on
  long kept = 0, keptConnections = 0;  // HTTP/1.1 requests that left their connection open, and their connections
  long closing = 0;                    // requests that ended their connection
  long closingAlone = 0;               // of those, the ones that were their connection's only request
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
// "stats" (ForumCounts), "user USER" (UserCounts), "connections FROM TO"
// (ConnectionCounts of the requests numbered FROM to TO - 1, counted from 0 as
// ForumCounts::total counts them).
class ForumProcess {
 public:
  // Forks the child and waits for its addresses. Call it before any thread exists.
  bool Start();
  std::string Ask(const std::string& cmd);
  ForumCounts Counts();
  UserCounts User(const std::string& user);
  // The requests that came between two Counts().
  ConnectionCounts Connections(const ForumCounts& from, const ForumCounts& to);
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
// Every process below pid, children before their own children; a process in
// `leaveOut` is left out with everything below it.
void Descendants(pid_t pid, std::vector<pid_t>& out, const std::set<pid_t>& leaveOut = {});

}  // namespace vantrel::soak
