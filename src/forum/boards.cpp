#include "forum/boards.h"

#include "forum/answer.h"
#include "forum/charset.h"
#include "forum/thread_address.h"
#include "forum/trouble.h"
#include "net/http.h"
#include "net/page_text.h"
#include "net/url.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>

namespace vantrel::forum {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != lower[i]) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view t, std::size_t at, std::string_view lower) {
  return at <= t.size() && EqualsNoCase(t.substr(at, lower.size()), lower);
}

std::size_t FindNoCase(std::string_view t, std::string_view lower, std::size_t from) {
  for (std::size_t i = from; i + lower.size() <= t.size(); ++i) {
    if (LowerAscii(t[i]) == lower[0] && StartsWithNoCase(t, i, lower)) return i;
  }
  return kNpos;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view Trim(std::string_view t) {
  while (!t.empty() && IsSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsSpace(t.back())) t.remove_suffix(1);
  return t;
}

// A decimal number of 1 to 9 digits and nothing else, above 0; 0 for any other text.
int PositiveNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 9) return 0;
  int n = 0;
  for (const char c : digits) {
    if (!IsDigit(c)) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// An attribute value as the address or text it stands for: entities decoded, trimmed.
std::string Unescaped(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size();) {
    if (value[i] == '&') {
      if (const std::size_t length = DecodeEntity(value, i, out)) {
        i += length;
        continue;
      }
    }
    out += value[i++];
  }
  return std::string(Trim(out));
}

// A link's or an attribute's text as a name: tags dropped, entities decoded,
// every run of blanks (the no-break and ideographic ones too) one blank, trimmed.
std::string CleanText(std::string_view raw) {
  std::string decoded;
  decoded.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const char c = raw[i];
    if (net::OpensTag(raw, i)) {
      const std::size_t end = net::TagEnd(raw, i);
      if (end == kNpos) break;
      i = end;
      continue;
    }
    if (c == '&') {
      if (const std::size_t length = DecodeEntity(raw, i, decoded)) {
        i += length;
        continue;
      }
    }
    decoded += c;
    ++i;
  }
  std::string out;
  out.reserve(decoded.size());
  bool blank = false;
  for (std::size_t i = 0; i < decoded.size();) {
    const auto c = static_cast<unsigned char>(decoded[i]);
    std::size_t width = 0;
    if (c <= 0x20 || c == 0x7F) {
      width = 1;
    } else if (decoded.compare(i, 2, "\u00A0") == 0) {
      width = 2;
    } else if (decoded.compare(i, 3, "\u3000") == 0) {
      width = 3;
    }
    if (width > 0) {
      blank = !out.empty();
      i += width;
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += decoded[i++];
  }
  return out;
}

// One tag of a page: its name, whether it closes, and the text of its attributes.
struct Tag {
  std::string_view name;
  bool closing = false;
  std::string_view attributes;
  std::size_t begin = 0;  // the "<"
  std::size_t end = 0;    // just past the ">"
  bool Is(std::string_view lowerName) const { return EqualsNoCase(name, lowerName); }
};

// Calls visit with each tag of the page, in order, in one pass: comments and
// the insides of scripts and styles are passed over, a "<" that opens no tag
// is text.
template <typename Visit>
void ForEachTag(std::string_view t, Visit&& visit) {
  std::size_t i = 0;
  while ((i = t.find('<', i)) != kNpos) {
    if (t.compare(i, 4, "<!--") == 0) {
      const std::size_t end = t.find("-->", i + 4);
      if (end == kNpos) return;
      i = end + 3;
      continue;
    }
    Tag tag;
    tag.begin = i;
    std::size_t n = i + 1;
    if (n < t.size() && t[n] == '/') {
      tag.closing = true;
      ++n;
    }
    if (n >= t.size() || !IsLetter(t[n])) {
      ++i;
      continue;
    }
    const std::size_t nameBegin = n;
    while (n < t.size() && !IsSpace(t[n]) && t[n] != '>' && t[n] != '/') ++n;
    tag.end = net::TagEnd(t, i);
    if (tag.end == kNpos) return;
    tag.name = t.substr(nameBegin, n - nameBegin);
    tag.attributes = t.substr(n, tag.end - 1 - n);
    visit(tag);
    i = tag.end;
    if (!tag.closing && (tag.Is("script") || tag.Is("style"))) {
      const std::string_view endTag = tag.Is("script") ? "</script" : "</style";
      i = FindNoCase(t, endTag, i);
      if (i == kNpos) return;
    }
  }
}

// The value of an attribute of a tag, as written (entities not decoded);
// nothing when the tag has none of that name.
std::optional<std::string_view> Attribute(std::string_view attributes, std::string_view lowerName) {
  const std::string_view a = attributes;
  std::size_t i = 0;
  while (i < a.size()) {
    while (i < a.size() && (IsSpace(a[i]) || a[i] == '/')) ++i;
    const std::size_t nameBegin = i;
    while (i < a.size() && !IsSpace(a[i]) && a[i] != '=' && a[i] != '/') ++i;
    const std::string_view name = a.substr(nameBegin, i - nameBegin);
    while (i < a.size() && IsSpace(a[i])) ++i;
    std::string_view value;
    if (i < a.size() && a[i] == '=') {
      ++i;
      while (i < a.size() && IsSpace(a[i])) ++i;
      if (i < a.size() && (a[i] == '"' || a[i] == '\'')) {
        const char quote = a[i++];
        const std::size_t end = a.find(quote, i);
        value = a.substr(i, end == kNpos ? kNpos : end - i);
        i = end == kNpos ? a.size() : end + 1;
      } else {
        const std::size_t begin = i;
        while (i < a.size() && !IsSpace(a[i])) ++i;
        value = a.substr(begin, i - begin);
      }
    }
    if (!name.empty() && EqualsNoCase(name, lowerName)) return value;
    if (i == nameBegin) ++i;  // a stray "=": step over it
  }
  return std::nullopt;
}

bool HasClass(std::string_view classes, std::string_view name) {
  std::size_t i = 0;
  while (i < classes.size()) {
    while (i < classes.size() && IsSpace(classes[i])) ++i;
    const std::size_t begin = i;
    while (i < classes.size() && !IsSpace(classes[i])) ++i;
    if (classes.substr(begin, i - begin) == name) return true;
  }
  return false;
}

// The board an address (entities decoded) goes to: "forum.php?mod=forumdisplay&fid=N"
// or "forum-N-P.html"; 0 when it goes to none.
int BoardOfAddress(std::string_view address) {
  address = address.substr(0, address.find('#'));
  const std::size_t query = address.find('?');
  const std::string_view path = address.substr(0, query);
  const std::size_t slash = path.rfind('/');
  const std::string_view file = slash == kNpos ? path : path.substr(slash + 1);
  if (EqualsNoCase(file, "forum.php")) {
    if (query == kNpos || net::QueryValue(address, "mod") != "forumdisplay") return 0;
    return PositiveNumber(net::QueryValue(address, "fid"));
  }
  // forum-{fid}-{page}.html
  if (!StartsWithNoCase(file, 0, "forum-") || file.size() < 12 || !EqualsNoCase(file.substr(file.size() - 5), ".html"))
    return 0;
  const std::string_view numbers = file.substr(6, file.size() - 11);
  const std::size_t dash = numbers.find('-');
  if (dash == kNpos || PositiveNumber(numbers.substr(dash + 1)) == 0) return 0;
  return PositiveNumber(numbers.substr(0, dash));
}

// The page's count in its pager's "共 N 页"; 0 when the text is none.
int PagerCount(std::string_view title) {
  constexpr std::string_view kLeft = "共";
  constexpr std::string_view kRight = "页";
  title = Trim(title);
  if (title.substr(0, kLeft.size()) != kLeft) return 0;
  title.remove_prefix(kLeft.size());
  if (title.size() < kRight.size() || title.substr(title.size() - kRight.size()) != kRight) return 0;
  title.remove_suffix(kRight.size());
  return PositiveNumber(Trim(title));
}

bool AllDigits(std::string_view t) {
  for (const char c : t) {
    if (!IsDigit(c)) return false;
  }
  return !t.empty();
}

// "scheme:" before any "/", "?" or "#": an address of its own, not one relative to a page.
bool HasScheme(std::string_view link) {
  std::size_t i = 0;
  while (i < link.size() &&
         (IsLetter(link[i]) || (i > 0 && (IsDigit(link[i]) || link[i] == '+' || link[i] == '-' || link[i] == '.'))))
    ++i;
  return i > 0 && i < link.size() && link[i] == ':';
}

// The path with its "." and ".." steps taken.
std::string WithoutDotSteps(std::string_view path) {
  std::vector<std::string_view> steps;
  bool trailing = false;
  std::size_t i = 0;
  if (!path.empty() && path[0] == '/') i = 1;
  while (i <= path.size()) {
    const std::size_t slash = std::min(path.find('/', i), path.size());
    const std::string_view step = path.substr(i, slash - i);
    trailing = false;
    if (step == ".") {
      trailing = true;
    } else if (step == "..") {
      if (!steps.empty()) steps.pop_back();
      trailing = true;
    } else {
      steps.push_back(step);
    }
    i = slash + 1;
  }
  std::string out;
  for (const std::string_view s : steps) {
    out += '/';
    out += s;
  }
  if (trailing || out.empty()) out += '/';
  return out;
}

// The result of a request that should bring a page of the forum.
struct FetchedPage {
  net::Response response;
  std::string text;  // UTF-8
  bool Ok() const { return response.status >= 200 && response.status < 300; }
};

FetchedPage Fetch(const std::string& address) {
  FetchedPage page;
  page.response = net::Send(net::RequestKind::kWebRequest, address);
  // The page's own text, percent escapes in its links kept.
  if (page.response.Completed()) page.text = PageText(page.response.body);
  return page;
}

// The boards a page links to, in the order of their first link, each named
// by the best of its links: a heading link's text, else a link's text, else
// a title (the link's or its picture's).
class BoardNames {
 public:
  explicit BoardNames(std::string_view page) : page_(page) {}

  void Visit(const Tag& tag) {
    const bool heading = afterHeading_;
    afterHeading_ = !tag.closing && tag.Is("h2");
    if (!tag.Is("a")) {
      // The icon link's picture may carry the title the link lacks.
      if (link_ && link_->title.empty() && !tag.closing && tag.Is("img")) {
        if (const auto title = Attribute(tag.attributes, "title")) link_->title = CleanText(*title);
      }
      return;
    }
    EndLink(tag.begin);
    if (!tag.closing) StartLink(tag, heading);
  }

  std::vector<Board> Finish() {
    EndLink(page_.size());
    return std::move(boards_);
  }

 private:
  struct Link {
    int fid = 0;
    bool inHeading = false;
    std::string title;
    std::size_t textBegin = 0;
  };

  void StartLink(const Tag& tag, bool heading) {
    const auto href = Attribute(tag.attributes, "href");
    if (!href) return;
    const int fid = BoardOfAddress(Unescaped(*href));
    if (fid == 0) return;
    Link l;
    l.fid = fid;
    l.inHeading = heading;
    if (const auto title = Attribute(tag.attributes, "title")) l.title = CleanText(*title);
    l.textBegin = tag.end;
    link_ = std::move(l);
  }

  void EndLink(std::size_t at) {
    if (!link_) return;
    std::string text = CleanText(page_.substr(link_->textBegin, at - link_->textBegin));
    if (!text.empty()) {
      Take(link_->fid, std::move(text), link_->inHeading ? 3 : 2);
    } else {
      Take(link_->fid, std::move(link_->title), 1);
    }
    link_.reset();
  }

  void Take(int fid, std::string name, int rank) {
    const auto [at, added] = indexOf_.try_emplace(fid, boards_.size());
    const std::size_t k = at->second;
    if (added) {
      boards_.push_back({fid, {}});
      nameRank_.push_back(0);
    }
    if (!name.empty() && rank > nameRank_[k]) {
      boards_[k].name = std::move(name);
      nameRank_[k] = rank;
    }
  }

  std::string_view page_;
  std::vector<Board> boards_;
  std::vector<int> nameRank_;  // how good each board's name is: 3 a heading link's text, 2 a link's text, 1 a title
  std::unordered_map<int, std::size_t> indexOf_;
  std::optional<Link> link_;
  bool afterHeading_ = false;  // the tag before is an <h2>
};

// The threads of a board's page as its tags pass, one a row: the row's link
// of class "xst", else its first link whose address names the row's thread.
// The pager's count comes from the first span that gives one.
class ThreadRows {
 public:
  ThreadRows(std::string_view page, std::string_view pageAddress) : page_(page), pageAddress_(pageAddress) {}

  void Visit(const Tag& tag) {
    if (tag.Is("tbody")) {
      EndRow(tag.begin);
      if (!tag.closing) StartRow(tag);
      return;
    }
    if (tag.Is("span") && !tag.closing && pager_ == 0) {
      if (const auto title = Attribute(tag.attributes, "title")) pager_ = PagerCount(*title);
      return;
    }
    if (!row_ || !tag.Is("a")) return;
    EndLink(tag.begin);
    if (!tag.closing) StartLink(tag);
  }

  std::vector<BoardThread> Finish() {
    EndRow(page_.size());
    return std::move(threads_);
  }
  int Pager() const { return pager_; }

 private:
  struct Row {
    std::string tid;
    bool pinned = false;
    std::optional<BoardThread> titled;  // the link of class "xst"
    std::optional<BoardThread> naming;  // the first link whose address names the thread
  };
  struct Link {
    std::string address;
    bool titleClass = false;
    std::size_t textBegin = 0;
  };

  void StartRow(const Tag& tag) {
    const std::string_view id = Attribute(tag.attributes, "id").value_or("");
    for (const auto& [prefix, pinned] :
         {std::pair{std::string_view("normalthread_"), false}, std::pair{std::string_view("stickthread_"), true}}) {
      if (id.substr(0, prefix.size()) == prefix && AllDigits(id.substr(prefix.size())))
        row_ = Row{std::string(id.substr(prefix.size())), pinned, {}, {}};
    }
  }

  void StartLink(const Tag& tag) {
    const std::string href = Unescaped(Attribute(tag.attributes, "href").value_or(""));
    if (href.empty() || href[0] == '#' || StartsWithNoCase(href, 0, "javascript:")) return;
    link_ = Link{ResolvedAddress(href, pageAddress_), HasClass(Attribute(tag.attributes, "class").value_or(""), "xst"),
                 tag.end};
  }

  void EndLink(std::size_t at) {
    if (!link_) return;
    if (row_ && (link_->titleClass ? !row_->titled : !row_->naming)) {
      const std::optional<ThreadAddress> thread = ThreadAddress::Parse(link_->address);
      if (link_->titleClass || (thread && thread->tid == row_->tid)) {
        BoardThread t{row_->tid, std::move(link_->address), row_->pinned,
                      CleanText(page_.substr(link_->textBegin, at - link_->textBegin))};
        (link_->titleClass ? row_->titled : row_->naming) = std::move(t);
      }
    }
    link_.reset();
  }

  void EndRow(std::size_t at) {
    EndLink(at);
    if (!row_) return;
    if (row_->titled) {
      threads_.push_back(std::move(*row_->titled));
    } else if (row_->naming) {
      threads_.push_back(std::move(*row_->naming));
    }
    row_.reset();
  }

  std::string_view page_;
  std::string_view pageAddress_;
  std::vector<BoardThread> threads_;
  std::optional<Row> row_;
  std::optional<Link> link_;
  int pager_ = 0;
};

// A page without threads that says why: the forum's words near its message
// box, else the run of text that holds its refusal.
void ReadRefusal(std::string_view page, BoardPage& result) {
  // The words are read from near the message alone: a message is short, a page need not be.
  constexpr std::size_t kNear = 16384;
  if (const std::size_t box = FindNoCase(page, "id=\"messagetext\"", 0); box != kNpos) {
    result.outcome = BoardPage::Outcome::kRefused;
    result.words = ForumWords(page.substr(box, kNear));
  } else if (const std::size_t sorry = page.find("抱歉，"); sorry != kNpos) {
    const std::size_t before = page.substr(0, sorry).find_last_of('>');
    const std::size_t begin = before == kNpos || sorry - before > kNear ? sorry : before + 1;
    const std::size_t end = std::min(page.find('<', sorry), sorry + kNear);
    result.outcome = BoardPage::Outcome::kRefused;
    result.words = ForumWords(page.substr(begin, end - begin));
  }
}

}  // namespace

std::string ResolvedAddress(std::string_view link, std::string_view pageAddress) {
  if (HasScheme(link)) return std::string(link);
  const std::size_t schemeEnd = pageAddress.find("://");
  const std::size_t authorityBegin = schemeEnd == kNpos ? 0 : schemeEnd + 3;
  const std::size_t authorityEnd = std::min(pageAddress.find_first_of("/?#", authorityBegin), pageAddress.size());
  const std::string_view origin = pageAddress.substr(0, authorityEnd);
  if (link.substr(0, 2) == "//") {
    return std::string(pageAddress.substr(0, schemeEnd == kNpos ? 0 : schemeEnd + 1)) + std::string(link);
  }
  const std::size_t pathEnd = std::min(pageAddress.find_first_of("?#", authorityEnd), pageAddress.size());
  if (!link.empty() && (link[0] == '?' || link[0] == '#')) {
    const std::size_t keep = link[0] == '?' ? pathEnd : std::min(pageAddress.find('#'), pageAddress.size());
    return std::string(pageAddress.substr(0, keep)) + std::string(link);
  }
  const std::size_t linkPathEnd = std::min(link.find_first_of("?#"), link.size());
  std::string path;
  if (!link.empty() && link[0] == '/') {
    path = std::string(link.substr(0, linkPathEnd));
  } else {
    const std::string_view pagePath = pageAddress.substr(authorityEnd, pathEnd - authorityEnd);
    const std::size_t folderEnd = pagePath.rfind('/');
    path = folderEnd == kNpos ? "/" : std::string(pagePath.substr(0, folderEnd + 1));
    path += link.substr(0, linkPathEnd);
  }
  return std::string(origin) + WithoutDotSteps(path) + std::string(link.substr(linkPathEnd));
}

std::vector<Board> BoardsOfPage(std::string_view page) {
  BoardNames names(page);
  ForEachTag(page, [&names](const Tag& tag) { names.Visit(tag); });
  return names.Finish();
}

Result<std::vector<Board>> ReadBoardList(std::string_view forumBase) {
  const FetchedPage page = Fetch(std::string(forumBase) + "/forum.php");
  if (!page.response.Completed()) return WhyOf(page.response, page.text);
  std::vector<Board> boards = BoardsOfPage(page.text);
  if (!page.Ok() && boards.empty()) return StatusAnswer(page.response);
  return boards;
}

std::string BoardPageAddress(std::string_view forumBase, int fid, int page, BoardOrder order) {
  std::string address(forumBase);
  address += "/forum.php?mod=forumdisplay&fid=";
  address += std::to_string(fid);
  address += "&page=";
  address += std::to_string(page);
  if (order == BoardOrder::kNewestThread) address += "&filter=author&orderby=dateline";
  return address;
}

BoardPage ThreadsOfBoardPage(std::string_view page, std::string_view pageAddress) {
  BoardPage result;
  result.outcome = BoardPage::Outcome::kRead;
  ThreadRows rows(page, pageAddress);
  ForEachTag(page, [&rows](const Tag& tag) { rows.Visit(tag); });
  result.threads = rows.Finish();
  if (rows.Pager() > 0) result.pages = rows.Pager();
  if (result.threads.empty()) ReadRefusal(page, result);
  return result;
}

Result<BoardPage> ReadBoardPage(std::string_view forumBase, int fid, int page, BoardOrder order) {
  const std::string address = BoardPageAddress(forumBase, fid, page, order);
  const FetchedPage fetched = Fetch(address);
  if (!fetched.response.Completed()) return WhyOf(fetched.response, fetched.text);
  BoardPage result = ThreadsOfBoardPage(fetched.text, address);
  if (result.threads.empty()) {
    // The forum's trouble page in place of the board's (its rows, when it has them, still count).
    if (std::optional<Why> trouble = TroubleOf(fetched.response, fetched.text)) return *std::move(trouble);
    if (!fetched.Ok()) return StatusAnswer(fetched.response);
  }
  return result;
}

}  // namespace vantrel::forum
