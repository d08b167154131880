#pragma once

#include "bot/board_harvest.h"
#include "bot/random_pick.h"
#include "bot/reply_record.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::bot {

// Picks the thread of the list that a cycle replies to: only a thread of the
// forum in use, none that the record rules out (one that never takes a
// reply, and with 回帖不重复 one that has the account's reply), and with
// 回帖不重复 none that a cycle in flight has reserved. Any thread.
class ThreadPicker {
 public:
  ThreadPicker(const ReplyRecord& record, RandomPick& random) : record_(record), random_(random) {}

  enum class Picked {
    kThread,      // a thread, or none for now: an empty list, or every thread left is reserved
    kAllReplied,  // 回帖不重复: every thread of the list has its reply
    kNoneLeft,    // no thread of the list can take a reply
  };
  struct Pick {
    Picked picked = Picked::kThread;
    std::string thread;  // empty when none was picked
    ThreadKey key;       // the thread's, read once from its line
  };
  // With 回帖不重复 the pick is reserved until it is released.
  Pick Next(const std::shared_ptr<const std::string>& list, const std::string& forum, bool noRepeat);
  // Reads the list's lines and keys now, as the first pick would.
  void Prepare(const std::shared_ptr<const std::string>& list, const std::string& forum);
  // A reservation ends; one of a run before the current one is no longer there.
  void Release(const ThreadKey& key, uint64_t run);
  // A new run begins with nothing reserved.
  void StartRun(uint64_t run);

  // The refill of a used-up list: the threads the chosen boards of the forum
  // at `base` list that the record leaves open, and the forum's trouble where
  // a page met it. `pause` waits between pages; false ends the read.
  using BoardReader =
      std::function<forum::Result<forum::BoardPage>(std::string_view base, int fid, int page, forum::BoardOrder order)>;
  struct Refill {
    Harvest harvest;
    std::optional<forum::Why> trouble;  // the last page's
    std::string troubleAddress;
  };
  Refill ReadBoards(const std::string& base, const BoardChoice& choice, bool noRepeat, const BoardReader& read,
                    std::function<bool(int ms)> pause) const;

 private:
  void Index(const std::shared_ptr<const std::string>& list, const std::string& forum);  // mu_ held
  Pick Take(std::size_t index, bool noRepeat);                                           // mu_ held

  const ReplyRecord& record_;
  RandomPick& random_;
  std::mutex mu_;
  uint64_t run_ = 0;
  std::set<ThreadKey> reserved_;  // threads a cycle is posting to now
  // The lines of the list last picked from, views into that list, which the
  // pointer keeps, with each line's key and whether it names a thread of the
  // forum it was read for.
  std::shared_ptr<const std::string> list_;
  std::string forum_;
  std::vector<std::string_view> lines_;
  std::vector<ThreadKey> keys_;
  std::vector<unsigned char> pickable_;
  std::size_t pickableCount_ = 0;
  std::vector<ReplyRecord::Mark> marks_;
  std::vector<unsigned char> free_;
};

}  // namespace vantrel::bot
