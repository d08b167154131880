/*
 * Remembers which threads took or refused a reply in sets and maps, backed by a tab-separated text
 * file that grows by whole lines. Load replays the file through the same Take and TakeTime that
 * Add uses, so a line read back has the effect its entry had. Load adds to what memory already
 * holds, so a second call would count each day's replies twice. One mutex guards the sets and
 * maps; file work runs outside it, so lookups do not wait for the disk.
 */
#include "bot/reply_record.h"

#include "platform/files.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vantrel::bot {

namespace {

// Read both ways, by KindName when writing and KindOf when loading, so changing a name makes Load
// skip the lines already written with it.
constexpr std::pair<RecordKind, std::string_view> kKindNames[] = {
    {RecordKind::kReplied, "replied"}, {RecordKind::kHeld, "held"},       {RecordKind::kClosed, "closed"},
    {RecordKind::kGone, "gone"},       {RecordKind::kNoRight, "noright"},
};

std::string_view KindName(RecordKind kind) {
  for (const auto& [k, name] : kKindNames) {
    if (k == kind) return name;
  }
  return "replied";
}

bool KindOf(std::string_view name, RecordKind& kind) {
  for (const auto& [k, n] : kKindNames) {
    if (n == name) {
      kind = k;
      return true;
    }
  }
  return false;
}

// Checks length, separators and digits but not ranges. TimeOf depends on it, since it reads digits
// at fixed places without looking.
bool WellFormedTime(std::string_view t) {
  // "YYYY-MM-DD HH:MM:SS"
  if (t.size() != 19) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const bool ok = i == 4 || i == 7     ? c == '-'
                    : i == 10            ? c == ' '
                    : i == 13 || i == 16 ? c == ':'
                                         : std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (!ok) return false;
  }
  return true;
}

// Splits at each tab and keeps empty fields: n tabs give n + 1 fields, and an empty line gives one
// empty field. The views point into the caller's bytes and last only as long as those do.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (std::size_t tab = line.find('\t'); tab != std::string_view::npos; tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

constexpr std::string_view kGapName = "gap";

// The line that keeps a forum's gap.
std::string GapLine(const std::string& host, int seconds, const std::tm& localTime) {
  // Same four-field shape as a thread entry, so Load can split both alike before it looks at the
  // second field.
  return RecordTimeText(localTime) + "\t" + std::string(kGapName) + "\t" + host + "\t" + std::to_string(seconds) + "\n";
}

// A gap's seconds as the record writes them; 0 when the text is none.
int GapSeconds(std::string_view text) {
  // Five digits at most keep n within 99999, so the sum cannot overflow. "86400" passes; "86401"
  // and "0" both give 0, which Load ignores.
  if (text.empty() || text.size() > 5) return 0;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= 86400 ? n : 0;
}

// The local time a well-formed "YYYY-MM-DD HH:MM:SS" names.
std::tm TimeOf(std::string_view t) {
  // Reads n digits from position at: for "2026-12-17 06:40:02", number(5, 2) is 12, so tm_mon
  // becomes 11, as tm counts months from 0 and years from 1900.
  auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  std::tm local{};
  local.tm_year = number(0, 4) - 1900;
  local.tm_mon = number(5, 2) - 1;
  local.tm_mday = number(8, 2);
  local.tm_hour = number(11, 2);
  local.tm_min = number(14, 2);
  local.tm_sec = number(17, 2);
  // The text does not say whether daylight saving applied; -1 leaves mktime to work it out.
  local.tm_isdst = -1;
  return local;
}

std::string Errno(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

}  // namespace

// A key with an empty host survives the file, because Load lets the third field be empty and
// insists only on the fourth.
ThreadKey ThreadKeyOf(std::string_view address) {
  if (const std::optional<forum::ThreadAddress> thread = forum::ThreadAddress::Parse(address))
    return ThreadKey::Of(*thread);
  return ThreadKey{{}, std::string(address)};  // no thread number: the whole address names it
}

std::string DayText(const std::tm& t) {
  // Three 32-bit ints of at most 11 characters each, two dashes and the final zero need 36 bytes,
  // so odd field values fit too.
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

std::string RecordTimeText(const std::tm& t) {
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

ReplyRecord::ReplyRecord(std::string path) : path_(std::move(path)) {}

// Two entries for one thread leave one key in replied_ but add 2 to the day's count. The other
// kinds count for no day, and a thread can end up in both sets.
void ReplyRecord::Take(RecordKind kind, const ThreadKey& key, const std::string& day) {
  if (kind == RecordKind::kReplied || kind == RecordKind::kHeld) {
    replied_.insert(key);
    ++repliesByDay_[day];
  } else {
    neverAgain_.insert(key);
  }
}

std::string ReplyRecord::Load() {
  if (path_.empty()) return {};
  platform::File file = platform::File::Open(path_, platform::File::Mode::kUpdate);
  if (!file.ok()) return file.error() == ENOENT ? std::string() : Errno("cannot open", path_, file.error());
  std::string bytes;
  const int readError = file.ReadAll(bytes);
  std::string failure = readError != 0 ? Errno("cannot read", path_, readError) : std::string();
  // A last line without its end was torn by a kill: cut it off, so that the next entry starts a line of its own.
  const std::size_t whole = bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1;
  // Skipped after a failed read: bytes may then stop short of the file's real end, and cutting
  // there would lose good entries. For "a\nbc", whole is 2 and the file shrinks to 2 bytes.
  if (failure.empty() && whole < bytes.size()) {
    if (const int error = file.Truncate(static_cast<long long>(whole)); error != 0)
      failure = Errno("cannot cut the torn end of", path_, error);
  }
  file.Close();

  // Runs even when failure is set, so whole lines that did arrive still count.
  std::lock_guard lock(mu_);
  std::string_view rest(bytes.data(), whole);
  while (!rest.empty()) {
    // The text up to whole ends in a newline, so find succeeds on each pass and end + 1 stays
    // within rest.
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // With "\r\n" line ends, the '\r' would otherwise stay on the thread number and make a
    // different key.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> f = Fields(line);
    RecordKind kind{};
    if (f.size() != 4 || !WellFormedTime(f[0]) || f[3].empty()) continue;
    // Must come before KindOf, which does not know this name and would have the line skipped.
    if (f[1] == kGapName) {
      const int seconds = GapSeconds(f[3]);
      if (seconds > 0) gaps_[std::string(f[2])] = seconds;
      continue;
    }
    if (!KindOf(f[1], kind)) continue;
    // The first 10 characters are the date just as DayText writes it, so loaded and new replies
    // add up under one day.
    Take(kind, ThreadKey{std::string(f[2]), std::string(f[3])}, std::string(f[0].substr(0, 10)));
    if (kind == RecordKind::kReplied || kind == RecordKind::kHeld) TakeTime(std::string(f[2]), TimeOf(f[0]));
  }
  return failure;
}

// Keeps the latest time per host, whatever order the entries come in. A new host starts at -1,
// which is also mktime's failure value, so a time it cannot convert changes nothing.
void ReplyRecord::TakeTime(const std::string& host, const std::tm& localTime) {
  // Works on a copy because mktime rewrites the fields it is given.
  std::tm t = localTime;
  const long long at = static_cast<long long>(std::mktime(&t));
  long long& last = lastReply_.try_emplace(host, -1).first->second;
  if (at > last) last = at;
}

std::string ReplyRecord::Add(RecordKind kind, std::string_view threadAddress, const std::tm& localTime) {
  return Add(kind, ThreadKeyOf(threadAddress), localTime);
}

std::string ReplyRecord::Add(RecordKind kind, const ThreadKey& key, const std::tm& localTime) {
  {
    std::lock_guard lock(mu_);
    Take(kind, key, DayText(localTime));
    if (kind == RecordKind::kReplied || kind == RecordKind::kHeld) TakeTime(key.host, localTime);
  }
  if (path_.empty()) return {};
  std::string line = RecordTimeText(localTime);
  line += '\t';
  line += KindName(kind);
  line += '\t';
  line += key.host;
  line += '\t';
  line += key.tid;
  line += '\n';
  return AppendLine(line);
}

std::string ReplyRecord::SetForumGap(const std::string& host, int seconds, const std::tm& localTime) {
  // The same range GapSeconds accepts on load; other values are dropped without an error text.
  if (seconds <= 0 || seconds > 86400) return {};
  {
    std::lock_guard lock(mu_);
    // A new host starts at 0 here, which no accepted value equals, so its first gap is always kept
    // and written.
    int& kept = gaps_[host];
    if (kept == seconds) return {};
    kept = seconds;
  }
  if (path_.empty()) return {};
  return AppendLine(GapLine(host, seconds, localTime));
}

int ReplyRecord::ForumGap(const std::string& host) const {
  std::lock_guard lock(mu_);
  const auto it = gaps_.find(host);
  return it == gaps_.end() ? 0 : it->second;
}

long long ReplyRecord::LastReplyAt(const std::string& host) const {
  std::lock_guard lock(mu_);
  const auto it = lastReply_.find(host);
  return it == lastReply_.end() ? -1 : it->second;
}

std::string ReplyRecord::AppendLine(const std::string& line) {
  // Ignored because a folder that could not be made shows up as a failure of the open below.
  std::error_code ignored;
  std::filesystem::create_directories(platform::Utf8Path(path_).parent_path(), ignored);
  platform::File file = platform::File::Open(path_, platform::File::Mode::kAppend);
  if (!file.ok()) return Errno("cannot open", path_, file.error());
  // One write of the whole line: the file holds all of it or, after a kill
  // inside the call, a torn line without its end that the next load cuts off.
  int error = platform::WriteAll(file.descriptor(), line);
  // Syncs only after a full write, so the error reported is the first one.
  if (error == 0) error = file.SyncData();
  file.Close();
  return error == 0 ? std::string() : Errno("cannot write", path_, error);
}

std::string ReplyRecord::Forget() {
  std::map<std::string, int> gaps;
  {
    std::lock_guard lock(mu_);
    replied_.clear();
    neverAgain_.clear();
    repliesByDay_.clear();
    lastReply_.clear();
    // The copy lets the lines be written again after the lock is released; gaps_ itself is left as
    // it is.
    gaps = gaps_;
  }
  if (path_.empty()) return {};
  if (const int error = platform::EmptyFile(path_); error != 0) return Errno("cannot empty", path_, error);
  // The forums' gaps are the forums' rules, not threads: they stay.
  const std::tm local = platform::LocalTime(std::time(nullptr));
  // The rewritten lines carry the present time, not the time the gap was first named.
  for (const auto& [host, seconds] : gaps) {
    const std::string failure = AppendLine(GapLine(host, seconds, local));
    if (!failure.empty()) return failure;
  }
  return {};
}

bool ReplyRecord::Replied(const ThreadKey& key) const {
  std::lock_guard lock(mu_);
  return replied_.count(key) > 0;
}

bool ReplyRecord::NeverAgain(const ThreadKey& key) const {
  std::lock_guard lock(mu_);
  return neverAgain_.count(key) > 0;
}

int ReplyRecord::RepliesOn(const std::tm& localDay) const {
  std::lock_guard lock(mu_);
  const auto it = repliesByDay_.find(DayText(localDay));
  return it == repliesByDay_.end() ? 0 : it->second;
}

// Looks only at whether the sets are empty. False means MarkAll with the same noRepeat would, on
// the same record, mark each key kOpen.
bool ReplyRecord::RulesOut(bool noRepeat) const {
  std::lock_guard lock(mu_);
  return !neverAgain_.empty() || (noRepeat && !replied_.empty());
}

// neverAgain_ is asked first, so a thread replied to and later closed reads kNeverAgain. Old
// contents of marks are overwritten, and marks[i] belongs to keys[i].
void ReplyRecord::MarkAll(const std::vector<ThreadKey>& keys, bool noRepeat, std::vector<Mark>& marks) const {
  marks.resize(keys.size());
  std::lock_guard lock(mu_);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    marks[i] = neverAgain_.count(keys[i]) > 0            ? kNeverAgain
               : noRepeat && replied_.count(keys[i]) > 0 ? kRepliedTo
                                                         : kOpen;
  }
}

// Merges the sets so that a thread in both counts once: {A, B} and {B, C} give 3, not 4.
std::size_t ReplyRecord::Threads() const {
  std::lock_guard lock(mu_);
  std::set<ThreadKey> all = replied_;
  all.insert(neverAgain_.begin(), neverAgain_.end());
  return all.size();
}

}  // namespace vantrel::bot
