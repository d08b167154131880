#include "bot/board_harvest.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace vantrel::bot {

Harvest HarvestBoards(const BoardChoice& choice, const ReplyRecord& record, bool noRepeat, const HarvestHooks& hooks) {
  Harvest harvest;
  const int pages = std::clamp(choice.pages, 1, kMaxBoardPages);
  int total = static_cast<int>(std::min<std::size_t>(choice.boards.size() * static_cast<std::size_t>(pages), 1000000));
  int done = 0;
  std::set<ThreadKey> seen;
  std::vector<ThreadKey> keys;
  std::vector<ReplyRecord::Mark> marks;
  for (const int fid : choice.boards) {
    int last = pages;  // the board's last page to read, as far as its pagers tell
    for (int page = 1; page <= last; ++page) {
      if (done > 0 && hooks.pause && !hooks.pause(kBoardPagePauseMs)) {
        harvest.cancelled = true;
        return harvest;
      }
      const forum::Result<forum::BoardPage> result = hooks.readPage(fid, page);
      ++done;
      int newLast = last;
      if (!result.ok()) {
        harvest.failures.emplace_back(fid, result.why().words);
        newLast = page;
      } else if (result->outcome == forum::BoardPage::Outcome::kRefused) {
        harvest.failures.emplace_back(fid, result->words);
        newLast = page;
      } else {
        newLast = std::clamp(result->pages, page, pages);
      }
      total -= last - newLast;
      last = newLast;
      if (!result.ok()) {
        if (hooks.progress) hooks.progress(done, total);
        continue;
      }
      const forum::BoardPage& read = result.value();

      keys.clear();
      for (const forum::BoardThread& t : read.threads) keys.push_back(ThreadKeyOf(t.address));
      record.MarkAll(keys, noRepeat, marks);
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!seen.insert(keys[i]).second) {
          ++harvest.duplicates;
          continue;
        }
        ++harvest.found;
        if (read.threads[i].pinned && !choice.pinned) {
          ++harvest.skippedPinned;
        } else if (marks[i] == ReplyRecord::kNeverAgain) {
          ++harvest.skippedNeverAgain;
        } else if (marks[i] == ReplyRecord::kRepliedTo) {
          ++harvest.skippedReplied;
        } else {
          harvest.addresses.push_back(read.threads[i].address);
        }
      }
      if (hooks.progress) hooks.progress(done, total);
    }
  }
  return harvest;
}

HarvestHooks ForumHooks(std::string forumBase, forum::BoardOrder order, std::function<bool()> cancelled) {
  HarvestHooks hooks;
  hooks.readPage = [base = std::move(forumBase), order](int fid, int page) {
    return forum::ReadBoardPage(base, fid, page, order);
  };
  hooks.pause = [cancelled = std::move(cancelled)](int ms) {
    auto isCancelled = [&cancelled] { return cancelled && cancelled(); };
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!isCancelled()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= until) return true;
      std::this_thread::sleep_for(
          std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(kCancelSliceMs)));
    }
    return false;
  };
  return hooks;
}

BoardChoice ChoiceOf(const BoardSettings& settings) {
  BoardChoice choice;
  choice.boards = settings.boards;
  choice.pages = settings.pages;
  choice.order = settings.newestThreads ? forum::BoardOrder::kNewestThread : forum::BoardOrder::kNewestReply;
  choice.pinned = settings.pinned;
  return choice;
}

std::string ListOf(const Harvest& harvest) {
  std::string list;
  for (const std::string& address : harvest.addresses) {
    if (!list.empty()) list += "\r\n";
    list += address;
  }
  return list;
}

}  // namespace vantrel::bot
