#include "forum/forum_address.h"

#include "net/url.h"

#include <vector>

namespace vantrel::forum {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (Lower(s[i]) != prefix[i]) return false;
  return true;
}

bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && StartsWithNoCase(s.substr(s.size() - suffix.size()), suffix);
}

bool IsPage(std::string_view segment) { return EndsWithNoCase(segment, ".php") || EndsWithNoCase(segment, ".html"); }

// The segments of a path ("/a//b/c.php" gives a, b, c.php), empty ones left out.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view piece = path.substr(0, slash);
    if (!piece.empty()) out.push_back(piece);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

// A folder's segments joined by "/", a page at the end left out.
std::string FolderOf(std::vector<std::string_view> segments) {
  if (!segments.empty() && IsPage(segments.back())) segments.pop_back();
  std::string folder;
  for (const std::string_view s : segments) {
    if (!folder.empty()) folder += '/';
    folder += s;
  }
  return folder;
}

int DefaultPort(bool secure) { return secure ? 443 : 80; }

std::string KeyOf(std::string_view host, int port, bool secure, std::string_view folder) {
  std::string key(host);
  if (port != DefaultPort(secure)) key += ":" + std::to_string(port);
  if (!folder.empty()) {
    key += '/';
    // The key is a field of the record's tab-separated lines: a blank or a control byte is written escaped.
    for (const char c : folder) {
      const auto b = static_cast<unsigned char>(c);
      if (b <= 0x20 || b == 0x7F) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        key += '%';
        key += kHex[b >> 4];
        key += kHex[b & 15];
      } else {
        key += c;
      }
    }
  }
  return key;
}

bool IsHostChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// What a folder's segment may hold as an address carries it: letters, digits,
// percent escapes and the marks a path may show without escaping.
bool IsSegmentChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~%!$&'()*+,;=:@").find(c) != std::string_view::npos;
}

std::nullopt_t Refused(std::string* why, const char* text) {
  if (why != nullptr) *why = text;
  return std::nullopt;
}

std::string_view WithoutBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether the text starts with "https://" (true) or "http://" (false), which
// it then loses; nothing for any other start.
std::optional<bool> TakeScheme(std::string_view& text) {
  if (StartsWithNoCase(text, "https://")) {
    text.remove_prefix(8);
    return true;
  }
  if (StartsWithNoCase(text, "http://")) {
    text.remove_prefix(7);
    return false;
  }
  return std::nullopt;
}

// What is wrong with a host (small letters), in the user's words; nullptr when nothing is.
const char* HostFault(const std::string& host) {
  if (host.empty()) return "论坛地址缺少主机名";
  for (const char c : host) {
    if (!IsHostChar(c)) return "论坛地址的主机名只能含字母、数字、点和连字符";
  }
  if (host.front() == '.' || host.back() == '.' || host.find("..") != std::string::npos) return "论坛地址的主机名无效";
  return nullptr;
}

// The port that 1 to 5 digits name, from 1 to 65535; 0 for any other text.
int PortOf(std::string_view digits) {
  long port = 0;
  bool ok = !digits.empty() && digits.size() <= 5;
  for (const char c : digits) {
    ok = ok && c >= '0' && c <= '9';
    if (ok) port = port * 10 + (c - '0');
  }
  return ok && port >= 1 && port <= 65535 ? static_cast<int>(port) : 0;
}

bool FolderAllowed(const std::vector<std::string_view>& segments) {
  for (const std::string_view s : segments) {
    bool ok = s != "." && s != "..";
    for (const char c : s) ok = ok && IsSegmentChar(c);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string ForumAddress::Base() const {
  std::string base = secure ? "https://" : "http://";
  base += host;
  if (port != DefaultPort(secure)) base += ":" + std::to_string(port);
  if (!folder.empty()) base += "/" + folder;
  return base;
}

std::string ForumAddress::Kept() const { return Base() + "/"; }

std::string ForumAddress::Key() const { return KeyOf(host, port, secure, folder); }

std::optional<ForumAddress> ParseForumAddress(std::string_view text, std::string* why) {
  text = WithoutBlanks(text);
  ForumAddress a;
  const std::optional<bool> secure = TakeScheme(text);
  if (!secure) return Refused(why, text.empty() ? "请填写论坛地址" : "论坛地址须以 http:// 或 https:// 开头");
  a.secure = *secure;
  const std::size_t authorityEnd = text.find_first_of("/?#");
  const std::string_view authority = text.substr(0, authorityEnd);
  std::string_view path = authorityEnd == std::string_view::npos ? std::string_view() : text.substr(authorityEnd);
  path = path.substr(0, path.find_first_of("?#"));
  if (authority.find('@') != std::string_view::npos) return Refused(why, "论坛地址不能含用户名或密码");
  const std::size_t colon = authority.find(':');
  for (const char c : authority.substr(0, colon)) a.host += Lower(c);
  if (const char* fault = HostFault(a.host)) return Refused(why, fault);
  a.port = DefaultPort(a.secure);
  if (colon != std::string_view::npos) {
    a.port = PortOf(authority.substr(colon + 1));
    if (a.port == 0) return Refused(why, "论坛地址的端口须是 1 到 65535 的数字");
  }
  const std::vector<std::string_view> segments = Segments(path);
  if (!FolderAllowed(segments)) return Refused(why, "论坛地址的目录含有不能用的字符");
  a.folder = FolderOf(segments);
  return a;
}

std::string ForumKeyOf(std::string_view pageAddress) { return ForumKeyOf(net::SplitAddress(pageAddress)); }

std::string ForumKeyOf(const net::Address& a) {
  std::string_view path = a.object;
  path = path.substr(0, path.find_first_of("?#"));
  path = path.substr(0, path.rfind('/') + 1);
  std::string folder;
  for (const std::string_view s : Segments(path)) {
    if (!folder.empty()) folder += '/';
    folder += s;
  }
  return KeyOf(a.host, a.port, a.secure, folder);
}

std::string ForumKeyOfBase(std::string_view base) { return ForumKeyOf(std::string(base) + "/"); }

}  // namespace vantrel::forum
