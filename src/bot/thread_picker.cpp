#include "bot/thread_picker.h"

#include "forum/thread_address.h"
#include "net/lines.h"
#include "platform/diagnostics.h"

#include <optional>

namespace vantrel::bot {

namespace {

// The k-th line that passes, counted from 0.
std::size_t Nth(const std::vector<unsigned char>& passes, std::size_t k) {
  std::size_t index = 0;
  while (!passes[index] || k-- > 0) ++index;
  return index;
}

}  // namespace

void ThreadPicker::StartRun(uint64_t run) {
  std::lock_guard lock(mu_);
  reserved_.clear();
  run_ = run;
}

void ThreadPicker::Release(const ThreadKey& key, uint64_t run) {
  std::lock_guard lock(mu_);
  if (run == run_) reserved_.erase(key);
}

void ThreadPicker::Index(const std::shared_ptr<const std::string>& list, const std::string& forum) {
  // The list's lines and their keys are found once for a list and a forum
  // (it is ten thousand lines long), then each pick takes one of them. Only
  // a thread of the forum in use is ever asked for: a line of another forum,
  // a board's address or any other line that names no thread is passed over.
  if (list_ == list && forum_ == forum) return;
  lines_.clear();
  keys_.clear();
  pickable_.clear();
  pickableCount_ = 0;
  net::VisitLines(*list, [&](std::string_view t) {
    lines_.push_back(t);
    std::optional<forum::ThreadAddress> thread = forum::ThreadAddress::Parse(t);
    const bool onForum = thread && thread->forum == forum;
    keys_.push_back(thread ? ThreadKey::Of(*thread) : ThreadKeyOf(t));
    pickable_.push_back(onForum ? 1 : 0);
    pickableCount_ += onForum ? 1 : 0;
    return true;
  });
  list_ = list;
  forum_ = forum;
}

void ThreadPicker::Prepare(const std::shared_ptr<const std::string>& list, const std::string& forum) {
  std::lock_guard lock(mu_);
  Index(list, forum);
}

ThreadPicker::Pick ThreadPicker::Take(std::size_t index, bool noRepeat) {
  if (noRepeat) reserved_.insert(keys_[index]);
  return {Picked::kThread, std::string(lines_[index]), keys_[index]};
}

ThreadPicker::Pick ThreadPicker::Next(const std::shared_ptr<const std::string>& list, const std::string& forum,
                                      bool noRepeat) {
  // The pick and its reservation are one step, so two cycles in flight never take the same thread.
  std::lock_guard lock(mu_);
  Index(list, forum);
  if (pickableCount_ == 0) return {lines_.empty() ? Picked::kThread : Picked::kNoneLeft, {}, {}};
  if (!record_.RulesOut(noRepeat) && (!noRepeat || reserved_.empty())) {
    const std::size_t target = random_(pickableCount_);
    return Take(pickableCount_ == lines_.size() ? target : Nth(pickable_, target), noRepeat);
  }
  // Each pick looks the keys up in the record: a thread is open unless the
  // forum said it never takes a reply, or, with 回帖不重复, it has the
  // account's reply; it is free while no cycle in flight has taken it.
  record_.MarkAll(keys_, noRepeat, marks_);
  std::size_t openCount = 0;
  std::size_t freeCount = 0;
  bool anyNeverAgain = false;
  free_.assign(keys_.size(), 0);
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    if (!pickable_[i]) continue;
    anyNeverAgain = anyNeverAgain || marks_[i] == ReplyRecord::kNeverAgain;
    if (marks_[i] != ReplyRecord::kOpen) continue;
    ++openCount;
    if (noRepeat && reserved_.count(keys_[i]) > 0) continue;  // taken for now
    free_[i] = 1;
    ++freeCount;
  }
  if (openCount == 0) return {anyNeverAgain ? Picked::kNoneLeft : Picked::kAllReplied, {}, {}};
  if (freeCount == 0) return {};
  return Take(Nth(free_, random_(freeCount)), noRepeat);
}

ThreadPicker::Refill ThreadPicker::ReadBoards(const std::string& base, const BoardChoice& choice, bool noRepeat,
                                              const BoardReader& read, std::function<bool(int ms)> pause) const {
  Refill refill;
  HarvestHooks hooks;
  hooks.readPage = [&](int fid, int page) -> forum::Result<forum::BoardPage> {
    if (!read) return forum::Why{forum::Why::Kind::kFailed, "no reader of boards"};
    forum::Result<forum::BoardPage> result = read(base, fid, page, choice.order);
    if (!result.ok() && result.why().ForumInTrouble()) {
      refill.trouble = result.why();
      refill.troubleAddress = forum::BoardPageAddress(base, fid, page, choice.order);
    }
    return result;
  };
  hooks.pause = std::move(pause);
  refill.harvest = HarvestBoards(choice, record_, noRepeat, hooks);
  for (const auto& [fid, why] : refill.harvest.failures)
    platform::Diagnose("board " + std::to_string(fid) + " was not read (" + why + ")");
  return refill;
}

}  // namespace vantrel::bot
