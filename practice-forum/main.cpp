// vantrel-practice-forum: the practice forum and the maker's site on
// 127.0.0.1, serving until SIGINT or SIGTERM.

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "forum_server.h"

namespace {

using vantrel::practice::Fault;
using vantrel::practice::ForumServer;

// Serves both as the sigtimedwait timeout in main and as a number in the usage text, so the help
// follows a change made here.
constexpr int kCycleSeconds = 5;

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: vantrel-practice-forum [options]\n"
               "  --port N            forum port (default 8780)\n"
               "  --maker-port N      maker site port (default 8781)\n"
               "  --gap SECONDS       least time between two replies of one user (default 0: no check)\n"
               "  --fault KIND        none|slow|hang|reset|5xx (default none)\n"
               "  --slow-ms N         delay of the slow fault (default 8000)\n"
               "  --charsets KIND     bythread|gbk|utf8 (default bythread: odd thread numbers GBK)\n"
               "  --closed TID,TID    threads that refuse replies\n"
               "  --version TEXT      version on the maker's update page (default 1.0; \"\" = no version)\n"
               "  --draw-needs N      replies needed after a task application before the draw (default 1)\n"
               "  --sign-in-task N    number of the daily sign-in task (default 5; stock: reply reward N+1)\n"
               "  --answers KIND      plain|stock: the forum's short phrases, or its stock pages and answers\n"
               "                      (default plain)\n"
               "  --ban-after N       refuse a user's replies as banned once N are accepted (default 0: never)\n"
               "  --challenge KIND    none|code|question: a check no reply passes (default none)\n"
               "  --new-account-minutes N  refuse replies for N minutes after signing in (default 0)\n"
               "  --hourly-cap N      replies a user may post within an hour (default 0: no cap)\n"
               "  --no-right TID,TID  threads whose board refuses replies\n"
               "  --gone TID,TID      threads that are gone (page 404, replies refused)\n"
               "  --moderated TID,TID threads under moderation (answered as gone threads are)\n"
               "  --moderate          hold replies for moderation instead of showing them\n"
               "  --censor WORD       refuse messages holding WORD\n"
               "  --min-chars N       least bytes of a message in its thread's charset (default 10)\n"
               "  --max-chars N       most bytes of a message, 0: no limit (default none; 10000 with stock)\n"
               "  --cycle-faults      change the fault every %d seconds: none, slow, hang, reset, 5xx, ...\n"
               "  --db-down SECONDS   the database is down for SECONDS from the start: every forum page, the\n"
               "                      sign-in pages and the index too, answers the outage page (the maker\n"
               "                      site does not)\n"
               "  --db-down-style KIND  release|gbk: 503 with Retry-After: 3600 and the Database Error page\n"
               "                      (UTF-8), or 200 with the System Error page in GBK naming the PHP error\n"
               "                      (default release)\n"
               "  --refuse-for SECONDS  the forum's port refuses connections for SECONDS from the start\n"
               "  --fail-for SECONDS  the forum answers every request 503 (no Retry-After) for SECONDS from\n"
               "                      the start\n"
               "                      These outages act before --fault and --cycle-faults, which work beside\n"
               "                      them: a refused connection first, then the 503 of --fail-for, then the\n"
               "                      fault; a request that gets through meets the database outage\n"
               "  --verbose           print each request line\n"
               "  --record-requests FILE  append each request to FILE before answering it: a line\n"
               "                      \"LINE_BYTES BODY_BYTES\", the request line, a line feed, the body\n"
               "                      (its first %zu bytes), a line feed\n"
               "  --board-charset KIND  utf8|gbk: charset of the front page and the boards' pages (default utf8)\n"
               "  --rewrite           link boards as forum-FID-PAGE.html and threads as thread-TID-1-PAGE.html,\n"
               "                      and serve those paths (the forum.php addresses still answer)\n"
               "  --folder NAME       serve the forum under /NAME/ (the forum's paths at the root answer 404;\n"
               "                      /big, /trickle, /status/404 and /zero stay at the root)\n"
               "Sign in with any user name and the password \"%s\".\n",
               kCycleSeconds, vantrel::practice::kRecordedBodyBytes, vantrel::practice::kPassword);
  std::fprintf(out,
               "Boards (forum.php?mod=forumdisplay&fid=FID&page=N; %d threads to a page, pinned ones first on\n"
               "page 1; newest reply first, or newest thread first with &filter=author&orderby=dateline):\n",
               vantrel::practice::kThreadsPerPage);
  for (const vantrel::practice::Board& b : vantrel::practice::Boards()) {
    std::vector<std::string> all = b.pinned;
    all.insert(all.end(), b.byNewThread.begin(), b.byNewThread.end());
    const auto [low, high] =
        std::minmax_element(all.begin(), all.end(),
                            [](const std::string& x, const std::string& y) { return std::stoll(x) < std::stoll(y); });
    std::string pinned;
    for (const std::string& tid : b.pinned) pinned += (pinned.empty() ? "" : ",") + tid;
    std::fprintf(out, "  fid %-3s %s (category %s, gid %s): threads %s-%s, %zu threads, %d page%s, pinned %s%s\n",
                 b.fid.c_str(), b.name.c_str(), b.category.c_str(), b.gid.c_str(), low->c_str(), high->c_str(),
                 b.ThreadCount(), b.Pages(), b.Pages() == 1 ? "" : "s", pinned.c_str(),
                 b.membersOnly ? ", members only" : "");
  }
}

// Accepts a decimal number from 0 to 65535 that fills the whole text, and writes *port only on
// success, so a default survives a failure. "8080" passes; "80x" stops at 'x' and fails; "65536"
// is out of range.
bool ParsePort(const char* text, uint16_t* port) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would reject a good number.
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  // An empty text also has *end == '\0', so only end == text catches it.
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 65535) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

// The checks of ParsePort with a limit of 1000000000, which a 32-bit int holds, so the cast loses
// nothing. Negative numbers are refused, which keeps -1 free as a marker for maxChars in main.
bool ParseInt(const char* text, int* value) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 1000000000) return false;
  *value = static_cast<int>(v);
  return true;
}

// Compares exactly, case included, and leaves *f alone for an unknown word. The words are the ones
// FaultName gives back, so a new fault needs both functions, the usage text and the cycle array in
// main.
bool ParseFault(const std::string& s, Fault* f) {
  if (s == "none")
    *f = Fault::None;
  else if (s == "slow")
    *f = Fault::Slow;
  else if (s == "hang")
    *f = Fault::Hang;
  else if (s == "reset")
    *f = Fault::Reset;
  else if (s == "5xx")
    *f = Fault::ServerError;
  else
    return false;
  return true;
}

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::None:
      return "none";
    case Fault::Slow:
      return "slow";
    case Fault::Hang:
      return "hang";
    case Fault::Reset:
      return "reset";
    case Fault::ServerError:
      return "5xx";
  }
  // Reached only by a value outside the cases above; without it such a value would run off the end
  // of the function.
  return "?";
}

bool ParseAnswers(const std::string& s, ForumServer::Answers* a) {
  if (s == "plain")
    *a = ForumServer::Answers::Plain;
  else if (s == "stock")
    *a = ForumServer::Answers::Stock;
  else
    return false;
  return true;
}

bool ParseChallenge(const std::string& s, ForumServer::Challenge* c) {
  if (s == "none")
    *c = ForumServer::Challenge::None;
  else if (s == "code")
    *c = ForumServer::Challenge::Code;
  else if (s == "question")
    *c = ForumServer::Challenge::Question;
  else
    return false;
  return true;
}

// Splits at commas, drops empty items and merges duplicates: "12,,15,12" gives {"12", "15"}.
// Blanks are kept and items are not checked for digits, so "12, 15" holds " 15".
std::set<std::string> SplitList(const std::string& s) {
  std::set<std::string> out;
  size_t start = 0;
  // After a trailing comma start equals the size: "12," moves it to 3, where substr is still valid
  // and gives an empty item that is dropped.
  while (start <= s.size()) {
    const size_t comma = s.find(',', start);
    // Without a further comma the count is npos - start, still larger than what is left, and
    // substr cuts it at the end of the text.
    const std::string item = s.substr(start, comma - start);
    if (!item.empty()) out.insert(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Appends each request to a file, framed by its lengths, so that a client in
// another process (a Windows test under Wine) can check the bytes it sent.
class RequestFile {
 public:
  // Takes ownership of an open, non-null file; the destructor closes it without the lock, so no
  // Append may still be running then.
  explicit RequestFile(std::FILE* file) : file_(file) {}
  ~RequestFile() { std::fclose(file_); }
  // A copy would close the same file twice.
  RequestFile(const RequestFile&) = delete;
  RequestFile& operator=(const RequestFile&) = delete;

  // Runs on the serving threads, before the answer is sent: once a client has
  // its answer, the request is in the file.
  void Append(const vantrel::practice::RecordedRequest& r) {
    // Both sizes count bytes without the line feeds after them: "GET / HTTP/1.1" with no body
    // gives "14 0". A reader has to go by these lengths, as a body may hold line feeds itself.
    const std::string head = std::to_string(r.requestLine.size()) + " " + std::to_string(r.body.size()) + "\n";
    const std::string entry = head + r.requestLine + "\n" + r.body + "\n";
    // Keeps entries of different threads from mixing; the text is built before it, so the lock
    // covers only the writing.
    std::lock_guard lock(mu_);
    // The flush hands the entry to the system, where another process can read it. A failure is
    // only reported, and serving goes on.
    if (std::fwrite(entry.data(), 1, entry.size(), file_) != entry.size() || std::fflush(file_) != 0) {
      std::fprintf(stderr, "vantrel-practice-forum: cannot write a request to the record: %s\n", std::strerror(errno));
    }
  }

 private:
  std::mutex mu_;
  std::FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
  uint16_t port = 8780;
  uint16_t makerPort = 8781;
  int gap = 0;
  int slowMs = 8000;
  int drawNeeds = 1;
  int signInTask = 5;
  Fault fault = Fault::None;
  ForumServer::Charsets charsets = ForumServer::Charsets::ByThread;
  std::set<std::string> closed;
  std::string version = "1.0";
  ForumServer::Answers answers = ForumServer::Answers::Plain;
  int banAfter = 0;
  ForumServer::Challenge challenge = ForumServer::Challenge::None;
  int newAccountMinutes = 0;
  int hourlyCap = 0;
  std::set<std::string> noRight;
  std::set<std::string> gone;
  std::set<std::string> moderated;
  int dbDownSeconds = 0;
  ForumServer::DatabaseDownStyle dbDownStyle = ForumServer::DatabaseDownStyle::Release;
  int refuseSeconds = 0;
  int failSeconds = 0;
  bool moderate = false;
  std::string censor;
  int minChars = 10;
  int maxChars = -1;  // the mode's own
  bool cycleFaults = false;
  bool verbose = false;
  std::string recordPath;
  ForumServer::BoardCharset boardCharset = ForumServer::BoardCharset::Utf8;
  bool rewrite = false;
  std::string folder;

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    bool usedValue = true;
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else if (arg == "--cycle-faults") {
      cycleFaults = true;
      usedValue = false;
    } else if (arg == "--verbose") {
      verbose = true;
      usedValue = false;
    } else if (arg == "--moderate") {
      moderate = true;
      usedValue = false;
    } else if (arg == "--rewrite") {
      rewrite = true;
      usedValue = false;
    } else if (!value) {
      ok = false;
    } else if (arg == "--port") {
      ok = ParsePort(value, &port);
    } else if (arg == "--maker-port") {
      ok = ParsePort(value, &makerPort);
    } else if (arg == "--gap") {
      ok = ParseInt(value, &gap);
    } else if (arg == "--slow-ms") {
      ok = ParseInt(value, &slowMs);
    } else if (arg == "--draw-needs") {
      ok = ParseInt(value, &drawNeeds);
    } else if (arg == "--sign-in-task") {
      ok = ParseInt(value, &signInTask) && signInTask >= 1;
    } else if (arg == "--fault") {
      ok = ParseFault(value, &fault);
    } else if (arg == "--charsets") {
      const std::string v = value;
      if (v == "bythread")
        charsets = ForumServer::Charsets::ByThread;
      else if (v == "gbk")
        charsets = ForumServer::Charsets::AllGbk;
      else if (v == "utf8")
        charsets = ForumServer::Charsets::AllUtf8;
      else
        ok = false;
    } else if (arg == "--closed") {
      closed = SplitList(value);
    } else if (arg == "--version") {
      version = value;
    } else if (arg == "--answers") {
      ok = ParseAnswers(value, &answers);
    } else if (arg == "--ban-after") {
      ok = ParseInt(value, &banAfter);
    } else if (arg == "--challenge") {
      ok = ParseChallenge(value, &challenge);
    } else if (arg == "--new-account-minutes") {
      ok = ParseInt(value, &newAccountMinutes);
    } else if (arg == "--hourly-cap") {
      ok = ParseInt(value, &hourlyCap);
    } else if (arg == "--no-right") {
      noRight = SplitList(value);
    } else if (arg == "--gone") {
      gone = SplitList(value);
    } else if (arg == "--moderated") {
      moderated = SplitList(value);
    } else if (arg == "--db-down") {
      ok = ParseInt(value, &dbDownSeconds);
    } else if (arg == "--db-down-style") {
      const std::string v = value;
      if (v == "release")
        dbDownStyle = ForumServer::DatabaseDownStyle::Release;
      else if (v == "gbk")
        dbDownStyle = ForumServer::DatabaseDownStyle::Gbk;
      else
        ok = false;
    } else if (arg == "--refuse-for") {
      ok = ParseInt(value, &refuseSeconds);
    } else if (arg == "--fail-for") {
      ok = ParseInt(value, &failSeconds);
    } else if (arg == "--censor") {
      censor = value;
    } else if (arg == "--min-chars") {
      ok = ParseInt(value, &minChars);
    } else if (arg == "--max-chars") {
      ok = ParseInt(value, &maxChars);
    } else if (arg == "--board-charset") {
      const std::string v = value;
      if (v == "utf8")
        boardCharset = ForumServer::BoardCharset::Utf8;
      else if (v == "gbk")
        boardCharset = ForumServer::BoardCharset::Gbk;
      else
        ok = false;
    } else if (arg == "--folder") {
      folder = value;
      ok = !folder.empty();
    } else if (arg == "--record-requests") {
      recordPath = value;
      ok = !recordPath.empty();
    } else {
      ok = false;
      usedValue = false;
    }
    if (!ok) {
      std::fprintf(stderr, "vantrel-practice-forum: bad option %s%s%s\n", arg.c_str(), value && usedValue ? " " : "",
                   value && usedValue ? value : "");
      Usage(stderr);
      return 2;
    }
    if (usedValue) ++i;
  }

  // Opened before the server starts and closed after it stops, as the serving threads write to it.
  std::unique_ptr<RequestFile> record;
  if (!recordPath.empty()) {
    std::FILE* file = std::fopen(recordPath.c_str(), "ab");
    if (file == nullptr) {
      std::fprintf(stderr, "vantrel-practice-forum: cannot open %s: %s\n", recordPath.c_str(), std::strerror(errno));
      return 1;
    }
    record = std::make_unique<RequestFile>(file);
  }

  // The serving threads inherit this mask, so the signals reach only sigtimedwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ForumServer server;
  server.SetRequestLimit(1000);  // the process keeps running; the record is for tests only
  server.SetFault(fault);
  server.SetSlowDelayMs(slowMs);
  server.SetMinReplyGapSeconds(gap);
  server.SetCharsets(charsets);
  server.SetClosedThreads(closed);
  server.SetPublishedVersion(version);
  server.SetDrawNeedsPosts(drawNeeds);
  server.SetSignInTask(signInTask);
  server.SetAnswers(answers);
  server.SetBanAfter(banAfter);
  server.SetChallenge(challenge);
  server.SetNewAccountMinutes(newAccountMinutes);
  server.SetHourlyCap(hourlyCap);
  server.SetNoReplyThreads(noRight);
  server.SetGoneThreads(gone);
  server.SetModeratedThreads(moderated);
  server.SetDatabaseDownStyle(dbDownStyle);
  server.SetModeration(moderate);
  server.SetCensoredWord(censor);
  server.SetMessageLimits(minChars, maxChars);
  server.SetBoardCharset(boardCharset);
  server.SetRewrite(rewrite);
  if (!server.SetFolder(folder)) {
    std::fprintf(stderr, "vantrel-practice-forum: bad option --folder %s (one path segment: letters, digits, . - _)\n",
                 folder.c_str());
    return 2;
  }
  if (verbose || record) {
    server.SetRequestObserver([verbose, file = record.get()](const vantrel::practice::RecordedRequest& r) {
      if (file != nullptr) file->Append(r);
      if (verbose) std::fprintf(stderr, "%s\n", r.MaskedRequestLine().c_str());
    });
  }
  // Counted from here: the forum starts refusing, failing or without its database.
  server.SetDatabaseDownFor(std::chrono::seconds(dbDownSeconds));
  server.RefuseConnectionsFor(std::chrono::seconds(refuseSeconds));
  server.FailFor(std::chrono::seconds(failSeconds));
  if (!server.Start(port)) {
    std::fprintf(stderr, "vantrel-practice-forum: cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
    return 1;
  }
  if (!server.StartMakerSite(makerPort)) {
    std::fprintf(stderr, "vantrel-practice-forum: cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(makerPort));
    server.Stop();
    return 1;
  }
  std::printf("practice forum on %s (maker site on %s)\n", server.ForumUrl().c_str(), server.MakerUrl().c_str());
  std::fflush(stdout);

  const Fault cycle[] = {Fault::None, Fault::Slow, Fault::Hang, Fault::Reset, Fault::ServerError};
  size_t next = 1;
  while (true) {
    timespec wait{kCycleSeconds, 0};
    const int sig = sigtimedwait(&stopSignals, nullptr, cycleFaults ? &wait : nullptr);
    if (sig == SIGINT || sig == SIGTERM) break;
    if (sig < 0 && errno == EAGAIN && cycleFaults) {
      const Fault f = cycle[next++ % (sizeof cycle / sizeof cycle[0])];
      server.SetFault(f);
      std::printf("fault: %s\n", FaultName(f));
      std::fflush(stdout);
    }
  }
  server.Stop();
  return 0;
}
