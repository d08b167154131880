#pragma once

#include "forum/result.h"

#include <string>
#include <string_view>
#include <vector>

// The forum's boards and the threads their pages list: what the thread list
// is read from when the user picks boards instead of a file. Pages are read
// in UTF-8 (decoded by their charset, charset.h); every routine here takes
// any page without failing, in time linear in its size.
namespace vantrel::forum {

// A board of the forum's front page.
struct Board {
  int fid = 0;
  std::string name;  // UTF-8, entities decoded, tags dropped, blanks trimmed
  bool operator==(const Board&) const = default;
};

// Every board a front page (UTF-8) links to, each once, in the order the page
// first names it: links to "forum.php?mod=forumdisplay&fid=N" ("&amp;" too)
// or "forum-N-P.html", relative or absolute. The name is the board's heading
// link's text, else another link's, else a link's title. Categories
// ("forum.php?gid=N") are no boards.
std::vector<Board> BoardsOfPage(std::string_view pageUtf8);

// The boards of the forum's front page (base + "/forum.php") as the browser's
// session sees them: a guest's page lacks the boards a guest may not see.
// No value without a page, or for one outside 2xx that lists no boards.
Result<std::vector<Board>> ReadBoardList(std::string_view forumBase);

enum class BoardOrder {
  kNewestReply,   // the forum's own order
  kNewestThread,  // newest threads first
};
// base + "/forum.php?mod=forumdisplay&fid=N&page=K", with
// "&filter=author&orderby=dateline" for the newest threads first.
std::string BoardPageAddress(std::string_view forumBase, int fid, int page, BoardOrder order);

// A thread row of a board's page.
struct BoardThread {
  std::string tid;  // the row's thread number, digits
  // The row's title link, entities decoded, made absolute against the page's address.
  std::string address;
  bool pinned = false;
  std::string title;  // UTF-8, as a board name is cleaned
  bool operator==(const BoardThread&) const = default;
};

struct BoardPage {
  enum class Outcome {
    kRead,     // the page's thread list (an empty board lists none)
    kRefused,  // a message page and no thread list: `words` holds the forum's words
  };
  Outcome outcome = Outcome::kRead;
  std::vector<BoardThread> threads;  // in the page's order, pinned rows too
  int pages = 1;                     // the board's page count as the pager states it
  std::string words;
};

// The thread rows of a board's page (UTF-8) read from `pageAddress`: each
// "<tbody id=\"normalthread_TID\">" or "stickthread_TID" (pinned) with its
// title link (class "xst", else the first link naming the thread); a row
// without one is left out. A page without rows that holds a message of the
// forum is kRefused, any other kRead.
BoardPage ThreadsOfBoardPage(std::string_view pageUtf8, std::string_view pageAddress);
// Reads one page of a board (BoardPageAddress) as the browser's session. A
// page's rows count whatever its status; without rows, the forum's trouble
// page or a status outside 2xx gives no value, and so does no page at all.
Result<BoardPage> ReadBoardPage(std::string_view forumBase, int fid, int page, BoardOrder order);

// `link` as the page at `pageAddress` means it: absolute ones as they are,
// "/x" on the page's scheme and host, "//h/x" on its scheme, any other in the
// folder of the page's address ("./" and "../" followed).
std::string ResolvedAddress(std::string_view link, std::string_view pageAddress);

}  // namespace vantrel::forum
