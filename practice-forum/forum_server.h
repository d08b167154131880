#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forum_boards.h"

namespace vantrel::practice {

// The record keeps at most this many bytes of each request body, so that a
// long run stays bounded whatever clients post.
inline constexpr std::size_t kRecordedBodyBytes = 64 * 1024;

// One request exactly as it arrived on the wire.
struct RecordedRequest {
  std::string requestLine;               // "POST /forum.php?... HTTP/1.1" (no CR LF)
  std::vector<std::string> headerLines;  // in arrival order, each without CR LF
  std::string body;                      // body bytes as sent, the first kRecordedBodyBytes of them
  std::size_t bodyLength = 0;            // length of the body as sent; more than body.size() when cut
  int64_t receivedMs = 0;                // when its last byte came: milliseconds of the steady clock
  int connection = 0;                    // the connection it came on: 1 for the server's first, then counting up
  std::string Header(
      const std::string& name) const;  // value of the first header of that name (case-insensitive), "" if none
  std::string Method() const;
  std::string Target() const;  // request target as sent (path and query)
  // HTTP/1.1 without "Connection: close": the connection stays open for the client's next request.
  bool KeepsConnection() const;
  // The request line with its query masked as MaskFormHashes does, for logs.
  std::string MaskedRequestLine() const;
};

// A form (a query or an urlencoded body) with the value of every formhash= and
// hash= key replaced by "********", so that logs never show a form hash.
std::string MaskFormHashes(std::string_view form);

// One reply the forum accepted, decoded to UTF-8.
struct AcceptedPost {
  std::string tid;
  std::string messageUtf8;
  std::string user;
};

// Sign-in rule of the practice forum: any non-empty user name with this password.
inline constexpr char kPassword[] = "practice";
// The posttime value that every thread page carries.
inline constexpr char kPagePostTime[] = "1734350000";

enum class Fault {
  None,
  Slow,         // answer after slowDelayMs
  Hang,         // read the request, never answer (connection held until Stop, hangMs, or the client hangs up)
  Reset,        // close the connection without an answer
  ServerError,  // 503 with a short HTML body
};

// A forum that speaks the same protocol as the real one, on 127.0.0.1.
// Thread-safe: every setter may be called while requests are served.
// Faults apply to every route of both sites except the sign-in pages
// (/member.php) and the forum index (/forum.php without mod or mod=index),
// so a session can always be made while the forum misbehaves.
// Clients cannot wear it down: past SetMaxConnections open connections a new
// one gets 503 and is closed, and a client that has not sent its whole
// request within SetRequestDeadlineMs of connecting is dropped.
class ForumServer {
 public:
  ForumServer();
  ~ForumServer();
  ForumServer(const ForumServer&) = delete;
  ForumServer& operator=(const ForumServer&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port). False when the port is taken.
  bool Start(uint16_t port = 0);
  // Ends every connection (hung ones too) and joins the threads; bounded.
  void Stop();
  uint16_t Port() const;
  std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
  // Where the forum's pages are: BaseUrl() with the folder, "http://127.0.0.1:<port>/bbs" (SetFolder).
  std::string ForumUrl() const;

  // The maker's site (update page) on a second port; MakerUrl() as BaseUrl().
  bool StartMakerSite(uint16_t port = 0);
  std::string MakerUrl() const;
  void SetPublishedVersion(std::string version);  // "1.0" by default; "" = page without the markers

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();
  std::vector<AcceptedPost> Posts() const;
  // Replies held for moderation (SetModeration), in order; they are not in Posts().
  std::vector<AcceptedPost> HeldPosts() const;
  // Accepted recommendations as (user, tid), in order.
  std::vector<std::pair<std::string, std::string>> Recommendations() const;
  // Keep only the newest n requests (0 = keep all, the default); for long runs.
  void SetRequestLimit(std::size_t n);
  // Called with each request as recorded (body cut as in the record) as soon
  // as it is read, before it is answered, on the connection's thread. Set it
  // before Start.
  void SetRequestObserver(std::function<void(const RecordedRequest&)> observer);
  // Connections of both sites served at once (default 64, at least 1); a kept
  // connection waiting for its client's next request does not count.
  void SetMaxConnections(int n);
  // Whether an HTTP/1.1 client's connection stays open for its next request
  // (default on, as a forum's server does; closed after 5 s without one).
  // Off, every answer says "Connection: close" and the connection ends.
  void SetKeepAlive(bool on);
  // Time from connecting to the last byte of the request (default 10000;
  // 0 = none, only the 15 s idle limit).
  void SetRequestDeadlineMs(int ms);

  // Switches.
  void SetFault(Fault fault);
  void SetSlowDelayMs(int ms);
  void SetHangMs(int ms);                   // 0 (default) = hold a hung connection until Stop or the client hangs up
  void SetMinReplyGapSeconds(int seconds);  // 0 = no posting gap check
  void SetClosedThreads(std::set<std::string> tids);
  enum class Charsets { ByThread, AllGbk, AllUtf8 };
  void SetCharsets(Charsets c);  // ByThread (default): odd tid -> GBK page, even tid -> UTF-8 page
  // Accepted replies a user must post after applying for a task before
  // drawing its reward succeeds (default 1).
  void SetDrawNeedsPosts(int posts);
  // The number of the daily sign-in task (default 5, at least 1). The stock
  // forum has a second task, the reply reward, numbered id + 1.
  void SetSignInTask(int id);
  // The charset of the front page, the boards' lists and their message pages
  // (default UTF-8); thread pages follow SetCharsets.
  enum class BoardCharset { Utf8, Gbk };
  void SetBoardCharset(BoardCharset c);
  // The forum's rewrite rules (default off): the front page links its boards
  // as forum-FID-1.html and the lists link their threads as
  // thread-TID-1-PAGE.html, and those paths are served; the forum.php
  // addresses still answer.
  void SetRewrite(bool on);
  // The whole forum under /NAME/ ("" = at the root, the default): every
  // forum address but /big, /trickle, /status/404 and /zero, which stay at
  // the root; the forum's paths at the root answer 404 and the session
  // cookie's path is /NAME/. False, and nothing changes, for a name that is
  // not one path segment of letters, digits, '.', '-' and '_'.
  bool SetFolder(std::string name);
  // Non-empty: the index page signs a visitor without a session in as this
  // user, with a cookie kept for a day, as a sign-in with "自动登录" does.
  void SetAutoSignIn(std::string user);

  // How the forum speaks. Plain (default): the short phrases the program has
  // always known, on the forum's simple pages. Stock: the forum as its stock
  // engine is: 1200 px pages with the sign-in form in the header, its own
  // wording for refusals (most start with "抱歉，"), ajax errors that show
  // their text before the handler's script, the System Error page for a form
  // hash that is not the poster's and for a GET whose query holds a quote, a
  // bracket or an angle bracket, a 10000-byte upper limit for messages, the
  // reply-reward task, message pages, and the credit and user-group pages of
  // the member groups.
  enum class Answers { Plain, Stock };
  void SetAnswers(Answers answers);
  // Every fast reply of a user who already has n accepted replies is refused
  // as from a banned account (0 = never, the default).
  void SetBanAfter(int n);
  // A check the poster cannot pass: every fast reply of a signed-in user is
  // refused as a wrong verification code or a wrong answer to the question.
  enum class Challenge { None, Code, Question };
  void SetChallenge(Challenge challenge);
  // For n minutes after a session was created, its fast replies are refused
  // as too soon after registration (0 = off, the default).
  void SetNewAccountMinutes(int n);
  // A user who has n accepted or held replies within the last hour is
  // refused until the oldest of them is an hour old (0 = no cap, the default).
  void SetHourlyCap(int n);
  // Threads whose pages show the reply form but whose board refuses replies.
  void SetNoReplyThreads(std::set<std::string> tids);
  // Threads that are gone: their pages answer 404 with a notice, replies are refused.
  void SetGoneThreads(std::set<std::string> tids);
  // Threads under moderation: answered as gone ones are, with the same notice.
  void SetModeratedThreads(std::set<std::string> tids);
  // On: a reply that would be accepted is held instead (HeldPosts): it does not
  // show on the page but counts for the posting gap and the hourly cap.
  void SetModeration(bool on);
  // A message holding this word (UTF-8, matched on the decoded message) is
  // refused; "" (default) = none.
  void SetCensoredWord(std::string utf8);
  // Least and most bytes of a message in its thread's charset (default 10
  // and the mode's own). maxBytes 0 = no upper limit; below 0 = the mode's
  // own: none with plain answers, 10000 with stock answers.
  void SetMessageLimits(int minBytes, int maxBytes);

  // Outages. Each is on from the call for the time given (or, with the
  // bool setters, until it is turned off), and each leaves the maker's site
  // alone. They act before the fault set with SetFault and apart from it, so
  // a fault, or one cycled through, keeps working beside them: first the
  // refused connection, then the 503 of SetFailing, then the fault, and a
  // request that gets through to the forum's pages meets the database outage.

  // The database cannot be reached: every forum page (the sign-in pages and
  // the index too, which faults leave alone; not /big, /trickle, /status/404,
  // /zero and /redirect) answers the engine's outage page instead of acting
  // on the request. Release: 503 "Service Temporarily Unavailable" with
  // Retry-After: 3600 and the Database Error page in UTF-8; Gbk: the GBK
  // edition on PHP 8, 200 with the System Error page in GBK naming the PHP
  // error.
  enum class DatabaseDownStyle { Release, Gbk };
  void SetDatabaseDown(bool down);
  void SetDatabaseDownFor(std::chrono::milliseconds time);
  void SetDatabaseDownStyle(DatabaseDownStyle style);
  // The forum's web server is down: its port refuses connections (the
  // listening socket is closed, and opened again on the same port when the
  // time is over). Kept connections waiting for their next request are
  // closed at once; one whose request came is answered, then closed. Called
  // while the forum runs, it returns once the port refuses (or listens
  // again). Called before Start, the forum starts refusing.
  void SetRefusing(bool refusing);
  void RefuseConnectionsFor(std::chrono::milliseconds time);
  // The forum's web server answers every request 503 with a short page and
  // no Retry-After, the sign-in pages and the index too; nothing is acted on.
  void SetFailing(bool failing);
  void FailFor(std::chrono::milliseconds time);

  void DropSessions();  // every session signed out
  // Sessions created by the sign-in page; a cookie "vt_auth" = token.
  std::string CreateSession(const std::string& user);  // returns the token

  // The form hash that pages show to the session of this token; "" gives the
  // guest's hash, which no call accepts.
  static std::string FormHashFor(const std::string& token);
  // The board number a thread page links to (the page's "&fid=" value): the
  // board of a thread its list holds (Boards()), else one of 2, 36 and 41.
  static std::string FidFor(const std::string& tid);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantrel::practice
