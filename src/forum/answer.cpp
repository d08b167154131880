#include "forum/answer.h"

#include "net/page_text.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace vantrel::forum {

namespace {

constexpr std::size_t kNpos = std::string_view::npos;

struct Found {
  AnswerSituation what;
  std::size_t at = kNpos;  // where the stock text begins
};

std::size_t FindAny(std::string_view text, std::initializer_list<std::string_view> phrases) {
  std::size_t first = kNpos;
  for (const std::string_view p : phrases) first = std::min(first, text.find(p));
  return first;
}

// The first number written within a few characters after `from`: the forum
// writes "起 30 分钟", "发回帖 5 个".
int NumberNear(std::string_view text, std::size_t from) {
  const std::size_t end = std::min(text.size(), from + 24);
  for (std::size_t i = from; i < end; ++i) {
    if (const Number n = NumberAt(text, i); n.found) return static_cast<int>(std::min(n.value, kMaxNumber));
  }
  return 0;
}

Found Classify(std::string_view t) {
  using S = ReplySituation;
  std::size_t at = kNpos;
  // Signed out comes first: "您尚未登录，没有权限在该版块回帖" names the board as well.
  if ((at = FindAny(t, {"您尚未登录", kSignInFirst, "您需要登录后才可以回帖", "您需要登录才可以回帖"})) != kNpos)
    return {{S::kSignedOut}, at};
  if ((at = FindAny(t, {"您的账号被禁用", "不在允许范围内"})) != kNpos) return {{S::kBanned}, at};
  // The forum's "System Error" page, whatever its status, is a form hash it refused.
  if ((at = FindAny(t, {"表单验证串不符", "您的请求来路不正确", "您当前的访问请求当中含有非法字符"})) != kNpos)
    return {{S::kFormHashRefused}, at};
  if ((at = FindAny(t, {"验证码填写错误", "验证问答填写错误"})) != kNpos) return {{S::kChallenge}, at};
  if ((at = t.find("分钟后才能拥有发帖权限")) != kNpos) {
    const std::size_t since = t.rfind("注册时间起", at);
    const std::size_t from = since == kNpos ? at : since;
    return {{S::kNewAccount, NumberNear(t, since == kNpos ? at : since + std::string_view("注册时间起").size())}, from};
  }
  if ((at = t.find("每小时限制发")) != kNpos)
    return {{S::kHourlyCap, NumberNear(t, at + std::string_view("每小时限制发").size())}, at};
  if ((at = FindAny(t, {"没有权限在该版块回帖", "没有回帖权限", "本版块只有特定用户组可以回复"})) != kNpos)
    return {{S::kNoRight}, at};
  if (const std::size_t group = t.find("用户组("); group != kNpos && t.find("无法进行此操作", group) != kNpos)
    return {{S::kNoRight}, group};
  if ((at = FindAny(t, {"指定的主题不存在", "帖子不存在"})) != kNpos) return {{S::kThreadGone}, at};
  if ((at = t.find("主题已关闭")) != kNpos) return {{S::kThreadClosed}, at};
  if ((at = t.find("需要审核")) != kNpos) return {{S::kHeldForModeration}, at};
  if ((at = FindAny(t, {"包含不良信息", "个字符的限制"})) != kNpos) return {{S::kTextRefused}, at};
  return {};
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view what) {
  if (at + what.size() > text.size()) return false;
  for (std::size_t i = 0; i < what.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[at + i])) != what[i]) return false;
  }
  return true;
}

std::size_t FindNoCase(std::string_view text, std::string_view what, std::size_t from) {
  for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
    if (StartsWithNoCase(text, i, what)) return i;
  }
  return kNpos;
}

// Entities decoded, whitespace and control characters as one blank, trimmed,
// and cut to kMaxForumWords characters.
std::string Plain(std::string_view t) {
  std::string decoded;
  decoded.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    if (const std::size_t length = t[i] == '&' ? DecodeEntity(t, i, decoded) : 0) {
      i += length;
      continue;
    }
    decoded += t[i++];
  }
  std::string out;
  std::size_t characters = 0;
  std::size_t cut = kNpos;  // where the text ends when it is too long
  bool blank = false;
  auto put = [&](std::string_view character) {
    // The kMaxForumWords-th character makes room for the "…" of a longer text.
    if (++characters == kMaxForumWords) cut = out.size();
    out += character;
  };
  for (std::size_t i = 0; i < decoded.size();) {
    const unsigned char c = static_cast<unsigned char>(decoded[i]);
    // Well-formed UTF-8 only: no overlong form, no surrogate, nothing past U+10FFFF.
    const std::size_t width = net::Utf8At(decoded, i).length;
    if (width == 0) {
      // Bytes that are no UTF-8 character read as the replacement character.
      if (blank) put(" ");
      blank = false;
      put("\uFFFD");
      ++i;
      continue;
    }
    // Blanks, line breaks, other control characters and the ideographic blank
    // all read as one blank.
    if (c <= 0x20 || c == 0x7F || decoded.compare(i, width, "\u3000") == 0) {
      blank = !out.empty();
      i += width;
      continue;
    }
    if (blank) put(" ");
    blank = false;
    put(std::string_view(decoded).substr(i, width));
    i += width;
  }
  if (characters > kMaxForumWords) {
    out.resize(cut);
    if (!out.empty() && out.back() == ' ') out.pop_back();
    out += "…";
  }
  return out;
}

// A quoted script string at `at` (after blanks); its text with the escapes undone.
bool ScriptString(std::string_view t, std::size_t& at, std::string& out) {
  while (at < t.size() && (t[at] == ' ' || t[at] == '\t' || t[at] == '\r' || t[at] == '\n')) ++at;
  if (at >= t.size() || (t[at] != '\'' && t[at] != '"')) return false;
  const char quote = t[at++];
  out.clear();
  while (at < t.size()) {
    const char c = t[at++];
    if (c == quote) return true;
    if (c == '\\' && at < t.size()) {
      const char e = t[at++];
      out += e == 'n' || e == 'r' || e == 't' ? ' ' : e;
      continue;
    }
    out += c;
  }
  return false;
}

// The message that the answer's script hands to its page's handler: the
// error handler's first argument, the success handler's second.
bool HandlerMessage(std::string_view t, std::string& message) {
  for (std::size_t at = t.find("handle_"); at != kNpos; at = t.find("handle_", at + 1)) {
    const bool succeed = at >= 7 && t.substr(at - 7, 7) == "succeed";
    const bool error = at >= 5 && t.substr(at - 5, 5) == "error";
    if (!succeed && !error) continue;
    std::size_t i = at + 7;
    while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
    if (i >= t.size() || t[i] != '(') continue;  // "typeof errorhandle_x==..." names the handler only
    ++i;
    std::string first;
    if (!ScriptString(t, i, first)) continue;
    if (error) {
      message = first;
      return true;
    }
    while (i < t.size() && (t[i] == ' ' || t[i] == ',')) ++i;
    std::string second;
    if (!ScriptString(t, i, second)) continue;
    message = second;
    return true;
  }
  return false;
}

// The answer's text without its declaration, its character-data marks, its
// head, scripts, styles, comments and tags.
std::string WithoutMarkup(std::string_view t) {
  std::string out;
  out.reserve(t.size());
  std::size_t i = 0;
  auto skipTo = [&](std::string_view end) {
    const std::size_t e = FindNoCase(t, end, i);
    i = e == kNpos ? t.size() : e + end.size();
    out += ' ';
  };
  while (i < t.size()) {
    if (t[i] == '<') {
      if (t.compare(i, 9, "<![CDATA[") == 0) {
        i += 9;
        continue;
      }
      if (t.compare(i, 4, "<!--") == 0) {
        skipTo("-->");
        continue;
      }
      if (StartsWithNoCase(t, i, "<script")) {
        skipTo("</script>");
        continue;
      }
      if (StartsWithNoCase(t, i, "<style")) {
        skipTo("</style>");
        continue;
      }
      if (StartsWithNoCase(t, i, "<head>") || StartsWithNoCase(t, i, "<head ")) {
        skipTo("</head>");
        continue;
      }
      // Tags as every page reader skips them, and the declaration's "<?...>".
      if (net::OpensTag(t, i) || t.compare(i, 2, "<?") == 0) {
        const std::size_t end = net::TagEnd(t, i);
        i = end == kNpos ? t.size() : end;
        out += ' ';
        continue;
      }
    }
    if (t.compare(i, 3, "]]>") == 0) {
      i += 3;
      continue;
    }
    out += t[i++];
  }
  return out;
}

// The message of a page that holds one notice: the first paragraph of the
// forum's message box, or the text of its notice box.
bool PageMessage(std::string_view t, std::string& message) {
  std::size_t from = FindNoCase(t, "id=\"messagetext\"", 0);
  std::string_view close = "</p>";
  if (from != kNpos) {
    from = FindNoCase(t, "<p", from);
  } else {
    from = FindNoCase(t, "<div class=\"notice\"", 0);
    close = "</div>";
  }
  if (from == kNpos) return false;
  const std::size_t begin = t.find('>', from);
  if (begin == kNpos) return false;
  const std::size_t end = FindNoCase(t, close, begin);
  if (end == kNpos) return false;
  message = std::string(t.substr(begin + 1, end - begin - 1));
  return true;
}

// Each phrase as the forum writes it, in the order of ReplyPhrase.
constexpr std::string_view kPhraseTexts[] = {
    "回复发布成功",       "无知错误",    "您的帖子小于 10 个字符的限制", "您尚未登录或完善用户资料",
    "您两次发表间隔少于", "本主题已关闭"};
static_assert(std::size(kPhraseTexts) == std::size(kReplyPhrases));

// The seconds named after the gap's phrase, past blanks (ASCII or
// full-width), as the forum writes them; 0 when none.
int GapSecondsAfter(std::string_view answer, std::size_t from) {
  constexpr std::string_view kFullBlank = "\u3000";
  for (;;) {
    if (answer.compare(from, 1, " ") == 0) {
      from += 1;
    } else if (answer.compare(from, kFullBlank.size(), kFullBlank) == 0) {
      from += kFullBlank.size();
    } else {
      break;
    }
  }
  const Number n = NumberAt(answer, from);
  return n.found ? static_cast<int>(std::min(n.value, 86400LL)) : 0;  // a day is more than any forum asks
}

}  // namespace

Number NumberAt(std::string_view t, std::size_t at) {
  // Full-width digits are U+FF10 to U+FF19: EF BC 90 to EF BC 99.
  auto digitAt = [&t](std::size_t i, std::size_t& width) {
    if (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      width = 1;
      return t[i] - '0';
    }
    if (i + 2 < t.size() && t.compare(i, 2, "\xEF\xBC") == 0) {
      const auto last = static_cast<unsigned char>(t[i + 2]);
      if (last >= 0x90 && last <= 0x99) {
        width = 3;
        return last - 0x90;
      }
    }
    return -1;
  };
  Number n;
  n.end = at;
  std::size_t width = 0;
  for (int digit = digitAt(at, width); digit >= 0; digit = digitAt(n.end, width)) {
    n.found = true;
    n.value = std::min(n.value * 10 + digit, kMaxNumber + 1);
    n.end += width;
  }
  return n;
}

int NumberAfter(std::string_view text, std::string_view left) {
  const std::size_t at = text.find(left);
  if (at == kNpos) return 0;
  const Number n = NumberAt(text, at + left.size());
  return n.found ? static_cast<int>(std::min(n.value, kMaxNumber)) : 0;
}

std::string Between(std::string_view t, std::string_view left, std::string_view right) {
  const std::size_t at = t.find(left);
  if (at == kNpos) return {};
  const std::size_t from = at + left.size();
  const std::size_t to = t.find(right, from);
  return to == kNpos ? std::string() : std::string(t.substr(from, to - from));
}

std::string_view PhraseText(ReplyPhrase phrase) { return kPhraseTexts[static_cast<unsigned>(phrase)]; }

AnswerSituation ClassifyAnswerSituation(std::string_view utf8) { return Classify(utf8).what; }

AnswerReading ReadAnswer(std::string_view utf8) {
  AnswerReading reading;
  reading.minChars = NumberAfter(utf8, "'minpostsize':'");
  reading.maxChars = NumberAfter(utf8, "'maxpostsize':'");
  for (const ReplyPhrase p : kReplyPhrases) {
    const std::string_view phrase = PhraseText(p);
    const std::size_t at = utf8.find(phrase);
    if (at == kNpos) continue;
    reading.phrases |= 1u << static_cast<unsigned>(p);
    if (p == ReplyPhrase::kTooSoon) reading.minGapSeconds = GapSecondsAfter(utf8, at + phrase.size());
  }
  if (reading.phrases == 0) {
    reading.situation = ClassifyAnswerSituation(utf8);
    reading.words = ForumWords(utf8);
  }
  return reading;
}

std::string ForumWords(std::string_view utf8) {
  std::string message;
  if (HandlerMessage(utf8, message)) return Plain(WithoutMarkup(message));
  if (PageMessage(utf8, message)) {
    std::string words = Plain(WithoutMarkup(message));
    if (!words.empty()) return words;
  }
  const Found found = Classify(utf8);
  if (found.at != kNpos) {
    // The run of text between the tags around the stock text.
    std::size_t begin = utf8.rfind('>', found.at);
    begin = begin == kNpos ? 0 : begin + 1;
    const std::size_t end = std::min(utf8.find('<', found.at), utf8.find("]]>", found.at));
    return Plain(WithoutMarkup(utf8.substr(begin, end == kNpos ? kNpos : end - begin)));
  }
  return Plain(WithoutMarkup(utf8));
}

std::size_t DecodeEntity(std::string_view t, std::size_t at, std::string& out) {
  // The longest entity is a few characters: looking no further keeps a page full of bare "&" linear.
  const std::size_t found = t.substr(at, 11).find(';');
  if (found == kNpos) return 0;
  const std::size_t semi = at + found;
  const std::string_view name = t.substr(at + 1, semi - at - 1);
  const std::size_t length = semi - at + 1;
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "}};
  for (const auto& [n, c] : kNamed) {
    if (name == n) {
      out += c;
      return length;
    }
  }
  if (name.size() < 2 || name[0] != '#') return 0;
  const bool hex = name[1] == 'x' || name[1] == 'X';
  const std::string_view digits = name.substr(hex ? 2 : 1);
  if (digits.empty()) return 0;
  unsigned long cp = 0;
  for (const char c : digits) {
    const int v = std::isdigit(static_cast<unsigned char>(c))           ? c - '0'
                  : hex && std::isxdigit(static_cast<unsigned char>(c)) ? (std::tolower(c) - 'a' + 10)
                                                                        : -1;
    if (v < 0) return 0;
    cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
    if (cp > 0x10FFFF) return 0;
  }
  // No character at all reads as the replacement character too.
  net::AppendUtf8(out, cp == 0 ? 0xFFFD : static_cast<char32_t>(cp));
  return length;
}

}  // namespace vantrel::forum
