#include "bot/sign_in_days.h"

#include "platform/files.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

namespace vantrel::bot {

namespace {

constexpr std::pair<SignInState, std::string_view> kStateWords[] = {
    {SignInState::kNotApplied, "not-applied"},
    {SignInState::kApplied, "applied"},
    {SignInState::kDrawn, "drawn"},
    {SignInState::kNoSuchTask, "no-such-task"},
};

std::optional<SignInState> StateOf(std::string_view word) {
  for (const auto& [state, w] : kStateWords)
    if (w == word) return state;
  return std::nullopt;
}

std::string_view WordOf(SignInState state) {
  for (const auto& [s, w] : kStateWords)
    if (s == state) return w;
  return {};
}

std::optional<int> NumberOf(std::string_view text) {
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
  return n;
}

bool IsDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

std::optional<std::pair<std::string, SignInDay>> LineOf(std::string_view line) {
  const std::vector<std::string_view> f = Fields(line);
  if (f.size() != 5 || f[0].empty() || !IsDay(f[1])) return std::nullopt;
  const std::optional<int> task = NumberOf(f[2]);
  const std::optional<SignInState> state = StateOf(f[3]);
  const std::optional<int> draws = NumberOf(f[4]);
  if (!task || !state || !draws) return std::nullopt;
  return std::pair{std::string(f[0]), SignInDay{std::string(f[1]), *task, *state, *draws}};
}

}  // namespace

SignInDays::SignInDays(std::string path) : path_(std::move(path)) {}

std::string SignInDays::Load() {
  if (path_.empty()) return {};
  platform::File file = platform::File::Open(path_, platform::File::Mode::kRead);
  if (!file.ok()) {
    if (file.error() == ENOENT) return {};  // a first start
    return "cannot open " + path_ + ": " + std::strerror(file.error());
  }
  std::string bytes;
  if (const int error = file.ReadAll(bytes); error != 0) return "cannot read " + path_ + ": " + std::strerror(error);
  std::map<std::string, SignInDay> days;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    // A line without its end was cut short: it is left out as any damaged one.
    if (end == std::string::npos) break;
    if (auto entry = LineOf(std::string_view(bytes).substr(start, end - start))) days[entry->first] = entry->second;
    start = end + 1;
  }
  std::lock_guard lock(mu_);
  days_ = std::move(days);
  return {};
}

std::optional<SignInDay> SignInDays::Of(const std::string& forum) const {
  std::lock_guard lock(mu_);
  const auto it = days_.find(forum);
  if (it == days_.end()) return std::nullopt;
  return it->second;
}

std::string SignInDays::Keep(const std::string& forum, const SignInDay& day) {
  std::lock_guard lock(mu_);
  days_[forum] = day;
  if (path_.empty()) return {};
  std::string bytes;
  for (const auto& [key, d] : days_) {
    // A forum key holds no tab or line break; one that did would damage its line.
    if (key.find_first_of("\t\r\n") != std::string::npos) continue;
    bytes += key + '\t' + d.day + '\t' + std::to_string(d.task) + '\t' + std::string(WordOf(d.state)) + '\t' +
             std::to_string(d.draws) + '\n';
  }
  std::error_code ignored;
  std::filesystem::create_directories(platform::Utf8Path(path_).parent_path(), ignored);
  std::string temporary;
  platform::File file = platform::File::CreateBeside(path_, temporary);
  if (!file.ok()) return "cannot create a file beside " + path_ + ": " + std::strerror(file.error());
  int error = platform::WriteAll(file.descriptor(), bytes);
  if (error == 0) error = file.SyncData();
  if (const int closed = file.Close(); closed != 0 && error == 0) error = closed;
  if (error == 0) error = platform::MoveOver(temporary, path_);
  if (error != 0) {
    platform::RemoveFile(temporary);
    return "cannot write " + path_ + ": " + std::strerror(error);
  }
  return {};
}

}  // namespace vantrel::bot
