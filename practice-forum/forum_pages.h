#pragma once

// The practice forum's pages and ajax answers. Every builder returns UTF-8;
// the server converts a page to GBK when the page declares that charset.

#include <ctime>
#include <string>
#include <vector>

#include "forum_text.h"

namespace vantrel::practice::pages {

// Who looks at a page; an empty name is a guest.
struct Viewer {
  std::string name;
  int uid = 0;
  std::string formhash;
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
  std::vector<ThreadReply> replies;
};

std::string ThreadTitle(const std::string& tid);
std::string BoardName(const std::string& fid);

std::string ThreadPage(const ThreadView& thread, const Viewer& viewer, const std::string& postTime);
// The page of a thread that does not exist, has gone or awaits review: a notice, no markers.
std::string ThreadNotFoundPage(text::Charset charset, const std::string& notice);

std::string IndexPage(const Viewer& viewer, const std::string& host, size_t acceptedPosts);
std::string LoginPage(const std::string& failure);
std::string SignInPromptPage();  // what a guest gets from pages that need a session

struct Credit {
  long money = 0;
  long points = 0;
  int level = 0;
  long pointsToNextLevel = 0;
};
std::string CreditPage(const Viewer& viewer, const Credit& credit);

// A page holding one notice; taskArea adds a link back to the task list.
std::string NoticePage(const std::string& notice, bool taskArea);
std::string TaskListPage(const std::string& state);

// The answer of an ajax call as the forum wraps it: an XML document whose
// CDATA holds the script that calls the page's handler. pid 0 = error handler.
std::string FastReplyAnswer(text::Charset charset, const std::string& phrase, const std::string& tid,
                            const std::string& fid, int pid);
std::string AjaxMessage(text::Charset charset, const std::string& phrase);
// The same phrase as a plain page, for a form sent by a browser without inajax.
std::string PlainReplyPage(text::Charset charset, const std::string& phrase, const std::string& tid);

std::string MakerUpdatePage(const std::string& version);
std::string MakerIndexPage();

}  // namespace vantrel::practice::pages
