#pragma once

#include "forum/thread_address.h"

#include <cstddef>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::bot {

// A thread as the record keys it: the forum (its host in small letters, its
// port unless it is the scheme's default, and its folder, as
// forum::ForumKeyOf names it; a forum at a host's root is its host) and the
// thread number, as the thread's address (forum::ThreadAddress) gives them. The same thread under another
// page or order of the address is the same key; an address without a thread
// number is a key of its own, by its whole text.
struct ThreadKey {
  std::string host;
  std::string tid;
  static ThreadKey Of(const forum::ThreadAddress& thread) { return {thread.forum, thread.tid}; }
  auto operator<=>(const ThreadKey&) const = default;
};
ThreadKey ThreadKeyOf(std::string_view address);

// What the record keeps of a thread.
enum class RecordKind {
  kReplied,  // the forum took a reply
  kHeld,     // the forum took a reply and holds it for moderation
  kClosed,   // the forum said the thread is closed
  kGone,     // the forum said the thread does not exist
  kNoRight,  // the forum said the user may not reply in its board
};

// The kept record of the threads the account replied to and of those that
// will never take a reply, one line an entry in a file of the user's:
//   2026-12-17 06:40:02 <tab> replied <tab> forum.example.com <tab> 2295529
// It keeps the least gap between posts each forum named too, as a line
//   2026-12-17 06:40:02 <tab> gap <tab> forum.example.com <tab> 15
// (the last such line of a host holds), so that a new run keeps its pace.
// An entry goes to the disk in one write of its whole line, so a kill at
// any moment leaves every entry written before it, and at most a torn last
// line, which the next load cuts off. Any thread may use it.
class ReplyRecord {
 public:
  // An empty path keeps the record in memory only.
  explicit ReplyRecord(std::string path = {});
  ReplyRecord(const ReplyRecord&) = delete;
  ReplyRecord& operator=(const ReplyRecord&) = delete;

  const std::string& path() const { return path_; }

  // Reads the file (a missing one is an empty record). Lines it cannot read
  // are left out; a last line without its end is cut off the file. Empty
  // when all went well, else what went wrong.
  std::string Load();
  // Records an entry at the given local time, in memory and then on the
  // disk. Empty when it reached the disk, else why not (the entry still
  // counts for this run).
  std::string Add(RecordKind kind, std::string_view threadAddress, const std::tm& localTime);
  std::string Add(RecordKind kind, const ThreadKey& key, const std::tm& localTime);
  // Forgets every thread and the day's counts, on the disk too; the forums'
  // gaps stay. Empty on success, else why not.
  std::string Forget();
  // Keeps the least gap between posts that a forum host named (seconds);
  // written only when it changes. Empty when kept on the disk, else why not.
  std::string SetForumGap(const std::string& host, int seconds, const std::tm& localTime);
  int ForumGap(const std::string& host) const;  // 0 when the host named none
  // The local time of the last reply the forum of that host took, as a
  // calendar time (seconds since 1970); -1 when the record holds none.
  long long LastReplyAt(const std::string& host) const;

  bool Replied(const ThreadKey& key) const;      // a reply the forum took (held ones too)
  bool NeverAgain(const ThreadKey& key) const;   // closed, gone, or no right to reply
  int RepliesOn(const std::tm& localDay) const;  // replies the forum took on that date
  std::size_t Threads() const;                   // threads the record names
  // True when the record rules some thread out of a pick: one that never
  // takes a reply, or with 回帖不重复 one that has the account's reply.
  bool RulesOut(bool noRepeat) const;
  // For each key, under one look at the record: kOpen, kRepliedTo (only
  // with 回帖不重复) or kNeverAgain.
  enum Mark : unsigned char { kOpen, kRepliedTo, kNeverAgain };
  void MarkAll(const std::vector<ThreadKey>& keys, bool noRepeat, std::vector<Mark>& marks) const;

 private:
  void Take(RecordKind kind, const ThreadKey& key, const std::string& day);  // mu_ held
  void TakeTime(const std::string& host, const std::tm& localTime);          // mu_ held
  std::string AppendLine(const std::string& line);                           // one write of a whole line

  const std::string path_;
  mutable std::mutex mu_;
  std::set<ThreadKey> replied_;
  std::set<ThreadKey> neverAgain_;
  std::map<std::string, int> repliesByDay_;     // "2026-12-17" -> count
  std::map<std::string, int> gaps_;             // host -> seconds
  std::map<std::string, long long> lastReply_;  // host -> calendar time of its last reply
};

// "2026-12-17" and "2026-12-17 06:40:02" of a local time.
std::string DayText(const std::tm& localTime);
std::string RecordTimeText(const std::tm& localTime);

}  // namespace vantrel::bot
