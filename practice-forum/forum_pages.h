#pragma once

// The practice forum's pages and ajax answers. Every builder returns UTF-8;
// the server converts a page to GBK when the page declares that charset.

#include <ctime>
#include <string>
#include <vector>

#include "forum_boards.h"
#include "forum_text.h"

namespace vantrel::practice::pages {

// Who looks at a page; an empty name is a guest.
struct Viewer {
  std::string name;
  int uid = 0;
  std::string formhash;
  std::string group;  // the member group of the viewer's points (GroupOf); "" for a guest
};

struct ThreadReply {
  std::string user;
  std::string messageUtf8;
  int pid = 0;
  std::time_t at = 0;
};

struct ThreadView {
  std::string tid;
  std::string fid;
  text::Charset charset = text::Charset::Gbk;
  bool closed = false;
  bool noReplyRight = false;  // the viewer's group may not reply in the thread's board
  std::vector<ThreadReply> replies;
};

// How the forum is set up, for the pages that link into it or list its boards.
struct Site {
  text::Charset charset = text::Charset::Utf8;  // of the front page, the boards' lists and their message pages
  std::string root = "/";                       // the forum's folder, for its absolute links: "/" or "/bbs/"
  bool rewrite = false;                         // boards and threads linked by the rewrite rules' paths
};

// One page of a board's list.
struct BoardListing {
  const Board* board = nullptr;
  int page = 1;
  bool newestThreadFirst = false;  // filter=author&orderby=dateline
  std::vector<std::string> tids;   // as listed (Board::PageThreads)
  std::vector<size_t> replies;     // accepted replies of each, as its thread page counts them
};

std::string ThreadTitle(const std::string& tid);
std::string BoardName(const std::string& fid);

std::string ThreadPage(const ThreadView& thread, const Viewer& viewer, const std::string& postTime);
// The page of a thread that does not exist, has gone or awaits review: a notice, no markers.
std::string ThreadNotFoundPage(text::Charset charset, const std::string& notice);

// The front page: who is signed in, a few thread addresses, and the boards the viewer may see.
std::string IndexPage(const Viewer& viewer, const std::string& host, size_t acceptedPosts, const Site& site);
std::string BoardPage(const BoardListing& listing, const Viewer& viewer, const Site& site);
// A page holding one message, in the charset given.
std::string MessagePage(text::Charset charset, const std::string& message);
std::string LoginPage(const std::string& failure);
std::string SignInPromptPage();  // what a guest gets from pages that need a session

struct Credit {
  long money = 0;
  long points = 0;
  int level = 0;
  long pointsToNextLevel = 0;
};
std::string CreditPage(const Viewer& viewer, const Credit& credit);

// The member groups by points, lowest first: a member is in the group whose
// low <= points < high; the top group has no upper bound (high -1).
struct MemberGroup {
  const char* name;
  long low;
  long high;
};
const std::vector<MemberGroup>& MemberGroups();
std::string GroupOf(long points);
// The viewer's group and the table of all groups.
std::string UserGroupPage(const Viewer& viewer);

// A page holding one notice; taskArea adds a link back to the task list.
std::string NoticePage(const std::string& notice, bool taskArea);
std::string TaskListPage(const std::string& state, int taskId);

// The answer of an ajax call as the forum wraps it: an XML document whose
// CDATA holds the script that calls the page's handler. pid 0 = error handler.
std::string FastReplyAnswer(text::Charset charset, const std::string& phrase, const std::string& tid,
                            const std::string& fid, int pid);
std::string AjaxMessage(text::Charset charset, const std::string& phrase);
// The same phrase as a plain page, for a form sent by a browser without inajax.
std::string PlainReplyPage(text::Charset charset, const std::string& phrase, const std::string& tid);

// The forum as its stock engine lays it out (ForumServer::Answers::Stock):
// pages 1200 px wide under a header that holds the sign-in form for a guest
// and the member's name, group and sign-out link for a member.
namespace stock {

std::string IndexPage(const Viewer& viewer, const std::string& host, size_t acceptedPosts, const Site& site);
std::string BoardPage(const BoardListing& listing, const Viewer& viewer, const Site& site);
// The limits script names least and most bytes of a message (0 = no upper limit).
std::string ThreadPage(const ThreadView& thread, const Viewer& viewer, const std::string& postTime, size_t minBytes,
                       size_t maxBytes);
// A message page: one text, on the error style or, with success, the success style.
std::string MessagePage(text::Charset charset, const Viewer& viewer, const std::string& message, bool success);
std::string CreditPage(const Viewer& viewer, const Credit& credit);
std::string UserGroupPage(const Viewer& viewer);

struct TaskRow {
  int id = 0;
  std::string name;
};
std::string TaskListPage(const Viewer& viewer, const std::vector<TaskRow>& tasks);

// The page that turns a request away before any module sees it.
std::string SystemErrorPage(text::Charset charset);
// The same page naming `host` in its title and showing `message` (a PHP error, say).
std::string SystemErrorPage(text::Charset charset, const std::string& host, const std::string& message);
// The page of a database the forum cannot reach (UTF-8): the engine's name and
// "Database Error", the time, the client's IP, a back-trace id and the error.
std::string DatabaseErrorPage(const std::string& host, const std::string& ip, std::time_t at,
                              const std::string& backTraceId);

// Ajax answers: the success of a fast reply is a script alone; everything
// else shows its visible part, then calls the page's errorhandle_<handler>
// with the text and the extra fields ("'key':'value',...", may be empty).
std::string FastReplySucceeded(text::Charset charset, const std::string& phrase, const std::string& tid,
                               const std::string& fid, int pid);
std::string AjaxError(text::Charset charset, const std::string& handler, const std::string& visible,
                      const std::string& message, const std::string& extra);

}  // namespace stock

std::string MakerUpdatePage(const std::string& version);
std::string MakerIndexPage();

}  // namespace vantrel::practice::pages
