#include "soak/soak_common.h"

#include "practice-forum/forum_server.h"
#include "files/thread_list.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace vantrel::soak {

namespace {

using Clock = std::chrono::steady_clock;
using vantrel::practice::Fault;
using vantrel::practice::ForumServer;

std::set<std::string> AllBuiltinTids(const std::string& base) {
  std::set<std::string> tids;
  const std::string list = vantrel::files::BuiltinThreadList(base);
  std::size_t at = 0;
  while ((at = list.find("tid=", at)) != std::string::npos) {
    at += 4;
    const std::size_t end = list.find('&', at);
    tids.insert(list.substr(at, end - at));
  }
  return tids;
}

[[noreturn]] void ForumChild(int fd) {
  // Linux sends SIGTERM when the thread that forked this child ends, so a parent that crashes
  // leaves no forum behind.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::mutex mu;
  ForumCounts counts;
  // Each request's connection, by its number in arrival order, and how many requests each connection carried.
  struct Arrival {
    int connection;
    bool kept;
  };
  std::vector<Arrival> arrivals;
  std::map<int, long> perConnection;
  ForumServer forum;
  forum.SetRequestLimit(200);  // a long run keeps only the newest requests
  forum.SetSlowDelayMs(8000);  // longer than the bot's 6-second guard
  forum.SetRequestObserver([&](const vantrel::practice::RecordedRequest& r) {
    const std::string t = r.Target();
    std::lock_guard lock(mu);
    ++counts.total;
    // Pushed under the same lock that raises total, so a request's index here is the total just
    // before it came. The "connections" command relies on this to use two totals as a window.
    arrivals.push_back({r.connection, r.KeepsConnection()});
    ++perConnection[r.connection];
    // The first match wins, so each request counts as one kind and the kinds add up to total.
    if (t.find("mod=post&action=reply") != std::string::npos)
      ++counts.reply;
    else if (t.find("mod=viewthread") != std::string::npos)
      ++counts.page;
    else if (t.find("action=recommend") != std::string::npos)
      ++counts.recommend;
    else if (t.find("ac=credit") != std::string::npos)
      ++counts.credit;
    else if (t.find("mod=task") != std::string::npos)
      ++counts.task;
    else
      ++counts.other;
  });
  if (!forum.Start(0) || !forum.StartMakerSite(0)) {
    WriteLine(fd, "error");
    _exit(1);
  }
  WriteLine(fd, forum.BaseUrl() + " " + forum.MakerUrl());
  const std::set<std::string> allTids = AllBuiltinTids(forum.BaseUrl());
  std::string cmd;
  // Ends when the parent closes its end (or dies).
  while (ReadLine(fd, cmd, -1)) {
    std::istringstream in(cmd);
    std::string verb, arg;
    in >> verb >> arg;
    if (verb == "session") {
      WriteLine(fd, forum.CreateSession(arg));
    } else if (verb == "drop") {
      forum.DropSessions();
      WriteLine(fd, "ok");
    } else if (verb == "phase") {
      // Each phase starts from a cleared state, so faults of the previous phase don't pile up. A
      // name without a branch below, such as "normal", leaves just that cleared state.
      forum.SetFault(Fault::None);
      forum.SetClosedThreads({});
      forum.SetMinReplyGapSeconds(0);
      if (arg == "slow")
        forum.SetFault(Fault::Slow);
      else if (arg == "hang")
        forum.SetFault(Fault::Hang);
      else if (arg == "reset")
        forum.SetFault(Fault::Reset);
      else if (arg == "5xx")
        forum.SetFault(Fault::ServerError);
      else if (arg == "dropped-session")
        forum.DropSessions();
      else if (arg == "closed-threads")
        forum.SetClosedThreads(allTids);
      else if (arg == "posting-gap")
        forum.SetMinReplyGapSeconds(3);
      WriteLine(fd, "ok");
    } else if (verb == "stats") {
      ForumCounts c;
      {
        std::lock_guard lock(mu);
        c = counts;
      }
      // Taken from the forum after the lock is released, so it can already include a reply that
      // came after the copied counts.
      c.accepted = static_cast<long>(forum.Posts().size());
      std::ostringstream out;
      out << c.total << ' ' << c.reply << ' ' << c.page << ' ' << c.recommend << ' ' << c.credit << ' ' << c.task << ' '
          << c.other << ' ' << c.accepted;
      WriteLine(fd, out.str());
    } else if (verb == "connections") {
      long to = 0;
      in >> to;
      const long from = std::atol(arg.c_str());
      ConnectionCounts c;
      std::set<int> all, kept;
      {
        std::lock_guard lock(mu);
        // The window is half-open and cut to what has arrived: totals of 120 and 150 cover indexes
        // 120 to 149, which is 30 requests.
        to = std::min(to, static_cast<long>(arrivals.size()));
        for (long i = std::max(0L, from); i < to; ++i) {
          const Arrival& a = arrivals[static_cast<std::size_t>(i)];
          ++c.requests;
          all.insert(a.connection);
          if (a.kept) {
            ++c.kept;
            kept.insert(a.connection);
          } else {
            ++c.closing;
            // perConnection covers the whole run, not the window. If a connection carried request
            // 10 and then closing request 25, a window from 20 to 30 counts it in closing but not
            // in closingAlone.
            c.closingAlone += perConnection[a.connection] == 1;
          }
        }
      }
      c.connections = static_cast<long>(all.size());
      c.keptConnections = static_cast<long>(kept.size());
      std::ostringstream out;
      out << c.requests << ' ' << c.connections << ' ' << c.kept << ' ' << c.keptConnections << ' ' << c.closing << ' '
          << c.closingAlone;
      WriteLine(fd, out.str());
    } else if (verb == "user") {
      UserCounts u;
      for (const auto& post : forum.Posts()) u.posts += post.user == arg;
      for (const auto& [user, tid] : forum.Recommendations()) u.recommendations += user == arg;
      WriteLine(fd, std::to_string(u.posts) + " " + std::to_string(u.recommendations));
    } else {
      // An unknown command still gets its one line, or Ask() would wait out its time limit.
      WriteLine(fd, "?");
    }
  }
  forum.Stop();
  // Skips the exit handlers and the unwritten stdio buffers that fork copied from the parent,
  // which would otherwise run or print twice.
  _exit(0);
}

}  // namespace

bool ReadLine(int fd, std::string& line, int timeoutMs) {
  line.clear();
  // One deadline for the whole line, so bytes that trickle in don't extend the wait. With a
  // negative timeoutMs it isn't used.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const int left = static_cast<int>(leftMs.count());
    if (timeoutMs >= 0 && left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs < 0 ? -1 : left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char c;
    // Reads byte by byte because no buffer survives between calls: anything read past the line
    // feed would be lost to the next call. On false, line may hold a partial line.
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

bool WriteLine(int fd, const std::string& line) {
  const std::string s = line + "\n";
  std::size_t done = 0;
  while (done < s.size()) {
    // A stream socket may take only part of the data, so the loop goes on from what was written.
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ForumProcess::Start() {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // While the child held a copy of the parent's end, closing that end in Stop() would not give
    // the child its end of file.
    close(sv[0]);
    // Never returns, so everything below runs in the parent alone.
    ForumChild(sv[1]);
  }
  close(sv[1]);
  fd_ = sv[0];
  std::string line;
  if (!ReadLine(fd_, line, 10000) || line == "error") return false;
  std::istringstream in(line);
  in >> base_ >> maker_;
  return !base_.empty() && !maker_.empty();
}

std::string ForumProcess::Ask(const std::string& cmd) {
  std::string answer;
  if (!WriteLine(fd_, cmd) || !ReadLine(fd_, answer, 10000)) {
    std::fprintf(stderr, "the forum process did not answer '%s'\n", cmd.c_str());
    return {};
  }
  return answer;
}

ForumCounts ForumProcess::Counts() {
  ForumCounts c;
  // A failed Ask() gives an empty text, which leaves every count at 0.
  std::istringstream in(Ask("stats"));
  in >> c.total >> c.reply >> c.page >> c.recommend >> c.credit >> c.task >> c.other >> c.accepted;
  return c;
}

ConnectionCounts ForumProcess::Connections(const ForumCounts& from, const ForumCounts& to) {
  ConnectionCounts c;
  std::istringstream in(Ask("connections " + std::to_string(from.total) + " " + std::to_string(to.total)));
  in >> c.requests >> c.connections >> c.kept >> c.keptConnections >> c.closing >> c.closingAlone;
  return c;
}

UserCounts ForumProcess::User(const std::string& user) {
  UserCounts u;
  std::istringstream in(Ask("user " + user));
  in >> u.posts >> u.recommendations;
  return u;
}

void ForumProcess::Stop() {
  // The child's ReadLine() then sees end of file, and its command loop ends.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ <= 0) return;
  // Up to 100 checks, 100 ms apart, give the child about 10 seconds to stop the forum before it is
  // killed.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  return s;
}

long StatusField(const std::string& statusPath, const char* field) {
  std::ifstream in(statusPath);
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    // The colon check demands the full name: "VmRSS" matches "VmRSS:  5120 kB" and gives 5120,
    // while "Vm" doesn't match. atol skips the blanks and stops before the unit.
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  }
  return 0;
}

std::vector<std::string> DirEntries(const std::string& path) {
  std::vector<std::string> out;
  // A folder that can't be opened, such as that of a process that has ended, gives an empty list.
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] != '.') out.emplace_back(e->d_name);
    }
    closedir(d);
  }
  return out;
}

void Descendants(pid_t pid, std::vector<pid_t>& out, const std::set<pid_t>& leaveOut) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/";
  // The kernel lists children under the thread that created them, so every thread of the process
  // has to be read.
  for (const std::string& tid : DirEntries(task)) {
    std::ifstream in(task + tid + "/children");
    pid_t child;
    while (in >> child) {
      if (leaveOut.count(child) != 0) continue;
      out.push_back(child);
      Descendants(child, out, leaveOut);
    }
  }
}

}  // namespace vantrel::soak
