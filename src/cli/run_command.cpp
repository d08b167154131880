#include "cli/run_command.h"

#include "bot/bot.h"
#include "bot/texts.h"
#include "cli/console.h"
#include "cli/console_view.h"
#include "cli/exit_codes.h"
#include "cli/start.h"
#include "files/data_lock.h"
#include "files/day_log.h"
#include "files/default_replies.h"
#include "files/kept_files.h"
#include "files/list_file.h"
#include "files/paths.h"
#include "net/file_text.h"
#include "net/lines.h"
#include "platform/diagnostics.h"
#include "platform/end_signals.h"
#include "platform/files.h"
#include "platform/workers.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>

namespace vantrel::cli {

namespace {

using Clock = std::chrono::steady_clock;
using bot::RowOutcome;

std::tm LocalNow() { return platform::LocalTime(std::time(nullptr)); }

// The reply went in: a success row, whatever its recommendation does.
bool Accepted(RowOutcome outcome) {
  switch (outcome) {
    case RowOutcome::kPending:
    case RowOutcome::kReplied:
    case RowOutcome::kRepliedAndRecommended:
    case RowOutcome::kRecommendedBefore:
    case RowOutcome::kNotRecommended:
      return true;
    default:
      return false;
  }
}

std::string OneLine(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.replace(at, 2, " ");
  return text;
}

// Whose the kept files are, when they are not this run's.
std::string HeldBy(const files::DataLock::Holder& holder) {
  const std::string who = holder.pid == 0   ? std::string("another program")
                          : holder.window() ? "Vantrel's window (pid " + std::to_string(holder.pid) + ")"
                                            : "another console run (pid " + std::to_string(holder.pid) + ")";
  return who + " is using the kept files in " + files::Paths::DataFolder().toStdString() +
         "; end it, then run vantrel-cli again";
}

class ConsoleRun {
 public:
  ConsoleRun(const RunOptions& options, const Console& console) : options_(options), console_(console) {}

  int Run();

 private:
  std::optional<int> Prepare();  // every file read, the sign-in taken; the exit code when the run cannot start
  void Take(ConsoleView::Event& event);
  void TakeWait(const bot::Wait& wait);
  void TakeRow(const ConsoleView::NewRow& added);
  void TakeOutcome(const ConsoleView::RowDone& finished);
  void TakeAccount(const forum::AccountPanel& panel);
  void TakeEnding(const bot::Ending& ending);
  void KeepList(const std::string& list);
  void PrintRow(const std::string& status, const std::string& address, const std::string& text);
  void EndWith(int code, std::string why);
  void CheckReplies();
  int Finish();

  const RunOptions& options_;
  const Console& console_;
  ConsoleView view_;
  Start start_;
  bot::Settings settings_;
  std::unique_ptr<files::DayLog> log_;
  std::unique_ptr<bot::Bot> bot_;
  struct Pending {
    long long id;
    bot::LogRow row;
  };
  std::map<bot::RowId, Pending> pending_;
  ConsoleView::Counts counts_{0, 0, 0};
  int accepted_ = 0;
  bool finishing_ = false;
  std::optional<bot::Wait> lastWait_;
  std::array<std::string, 5> lastAccount_;
  bool ended_ = false;
  int code_ = kDone;
  std::string why_;
  Clock::time_point began_ = Clock::now();
};

std::optional<int> ConsoleRun::Prepare() {
  if (const std::optional<int> code = ReadStart(console_, options_.forumBase, &start_)) return *code;
  if (const std::optional<int> code = TakeKeptSignIn(console_, start_.forumBase)) return *code;
  const files::KeptStart& kept = start_.kept;
  settings_ = kept.values ? files::SettingsOf(*kept.values) : bot::Settings{};
  settings_.replyTexts = std::make_shared<const std::string>(kept.replies ? *kept.replies : files::DefaultReplyTexts());
  QStringList said;
  const QString keptList = files::KeptThreadList(files::Paths::DataFolder(), &said);
  for (const QString& line : said) console_.Error(line.toStdString());
  settings_.threads = std::make_shared<const std::string>(
      files::StartThreadList(keptList, start_.offersBuiltinList ? start_.forumBase : std::string()));
  return std::nullopt;
}

int ConsoleRun::Run() {
  files::DataLock lock(files::Paths::DataLockFile());
  switch (lock.Take()) {
    case files::DataLock::Claim::kHeld:
      break;
    case files::DataLock::Claim::kHeldByOther:
      console_.Error(HeldBy(lock.HeldBy()));
      return kFilesHeld;
    case files::DataLock::Claim::kFailed:
      console_.Error("cannot lock the kept files in " + files::Paths::DataFolder().toStdString());
      return kFailed;
  }
  if (const std::optional<int> code = Prepare()) return *code;

  bot::BotConfig config = bot::BotConfig::Real(start_.forumBase);
  config.record = std::make_shared<bot::ReplyRecord>(files::Paths::Utf8(files::Paths::ReplyRecordFile()));
  if (const std::string failure = config.record->Load(); !failure.empty())
    console_.Error("the reply record was not read whole (" + failure + ")");
  config.signInDays = std::make_shared<bot::SignInDays>(files::Paths::Utf8(files::Paths::SignInTaskFile()));
  if (const std::string unread = config.signInDays->Load(); !unread.empty())
    console_.Error("the daily sign-in task's state was not read (" + unread + ")");
  log_ = std::make_unique<files::DayLog>(files::Paths::Utf8(files::Paths::LogFolder()), LocalNow());

  console_.Line("论坛：" + start_.forumBase + "/  帖子号：" + std::to_string(net::LineCount(*settings_.threads)) +
                " 个  回复速度：" + std::to_string(settings_.intervalSeconds) + " 秒");
  platform::OnEndSignal([this] { view_.End(); });
  bot_ = std::make_unique<bot::Bot>(view_, std::move(config));
  bot_->Publish(settings_);
  bot_->PrepareThreads();
  bot_->StartBot();
  // The run waits for its first interval now; the countdown's first tick comes a second later.
  TakeWait({bot::WaitStatus::kCountdown, settings_.intervalSeconds});

  const Clock::time_point deadline =
      options_.minutes > 0 ? began_ + std::chrono::minutes(options_.minutes) : Clock::time_point::max();
  while (!ended_) {
    std::optional<ConsoleView::Event> event = view_.Next(deadline);
    if (!event) {
      EndWith(kDone, "the run's " + std::to_string(options_.minutes) + " minutes are up");
      break;
    }
    Take(*event);
  }
  return Finish();
}

void ConsoleRun::Take(ConsoleView::Event& event) {
  std::visit(
      [this](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, bot::Wait>) {
          TakeWait(e);
        } else if constexpr (std::is_same_v<E, ConsoleView::NewRow>) {
          TakeRow(e);
        } else if constexpr (std::is_same_v<E, ConsoleView::RowDone>) {
          TakeOutcome(e);
        } else if constexpr (std::is_same_v<E, ConsoleView::Counts>) {
          counts_ = e;
        } else if constexpr (std::is_same_v<E, forum::AccountPanel>) {
          TakeAccount(e);
        } else if constexpr (std::is_same_v<E, bot::Message>) {
          console_.Line(Console::Clock(LocalNow()) + "  " + OneLine(bot::NoticeText(e)));
        } else if constexpr (std::is_same_v<E, bot::Ending>) {
          TakeEnding(e);
        } else if constexpr (std::is_same_v<E, std::string>) {
          KeepList(e);
        } else {
          EndWith(kDone, "ended by a signal");
        }
      },
      event);
}

void ConsoleRun::TakeWait(const bot::Wait& wait) {
  // Each new wait once, not each second of its countdown; a cycle under way is no wait.
  const bool fresh = !lastWait_ || lastWait_->status != wait.status ||
                     (wait.status == bot::WaitStatus::kCountdown && wait.seconds > lastWait_->seconds);
  lastWait_ = wait;
  if (!fresh || wait.status == bot::WaitStatus::kPosting || wait.status == bot::WaitStatus::kPaused) return;
  console_.Line(Console::Clock(LocalNow()) + "  " + bot::WaitText(wait));
}

void ConsoleRun::PrintRow(const std::string& status, const std::string& address, const std::string& text) {
  console_.Line(Console::Clock(LocalNow()) + "  " + status + "  " + address +
                (text.empty() ? "" : "  " + OneLine(text)));
}

void ConsoleRun::TakeRow(const ConsoleView::NewRow& added) {
  const std::string status = bot::RowStatus(added.content);
  const std::string content = bot::RowContent(added.content);
  const long long id = log_->Add(LocalNow(), added.content.address, content, status);
  if (Accepted(added.content.outcome)) ++accepted_;
  if (status.empty()) {
    pending_[added.row] = {id, added.content};
  } else {
    PrintRow(status, added.content.address, content);
  }
  CheckReplies();
}

void ConsoleRun::TakeOutcome(const ConsoleView::RowDone& finished) {
  const auto it = pending_.find(finished.row);
  if (it == pending_.end()) return;
  const std::string status = bot::RowStatus(finished.outcome, finished.words);
  log_->Set(it->second.id, 4, status);
  PrintRow(status, it->second.row.address, bot::RowContent(it->second.row));
  pending_.erase(it);
  CheckReplies();
}

void ConsoleRun::CheckReplies() {
  if (options_.replies <= 0 || accepted_ < options_.replies) return;
  if (!finishing_) {
    finishing_ = true;
    bot_->FinishRun();  // no new reply; the last one's recommendation goes on
  }
  if (pending_.empty()) EndWith(kDone, std::to_string(accepted_) + " accepted replies, as asked");
}

void ConsoleRun::TakeAccount(const forum::AccountPanel& panel) {
  const std::array<std::string, 5> texts = bot::AccountTexts(panel);
  if (texts == lastAccount_) return;
  lastAccount_ = texts;
  std::string line = Console::Clock(LocalNow());
  for (const std::string& text : texts) line += "  " + text;
  console_.Line(line);
}

void ConsoleRun::TakeEnding(const bot::Ending& ending) {
  using bot::RunEnd;
  switch (ending.reason) {
    case RunEnd::kPaused:
      return;  // this run's own end
    case RunEnd::kNotSignedIn:
      console_.Error("not signed in: the forum says nobody is signed in at " + start_.forumBase + "/");
      console_.Error(SignInAdvice());
      return EndWith(kNotSignedIn, "not signed in");
    case RunEnd::kForumStopped:
      console_.Error(OneLine(bot::NoticeText(ending.message)));
      return EndWith(kForumStopped, "the forum stopped the run");
    case RunEnd::kAllReplied:
      return EndWith(kNothingToDo,
                     "every thread of the list has its reply (回帖不重复): import new threads in the window, or "
                     "tick 列表用完时重新读取版块 in 读取版块");
    case RunEnd::kNoThreadLeft:
      return EndWith(kNothingToDo,
                     "no thread of the list can take a reply: import new threads in the window, or "
                     "tick 列表用完时重新读取版块 in 读取版块");
    case RunEnd::kNoTextFits:
      return EndWith(kNothingToDo,
                     "no reply text is within the forum's message limits: edit the reply texts in the "
                     "window");
    case RunEnd::kNoThreads:
      return EndWith(kNothingToDo,
                     "the thread list is empty: import a list (导入) or read the boards (读取版块) in "
                     "the window, and tick 列表用完时重新读取版块 to read them again");
    case RunEnd::kNoTexts:
      return EndWith(kNothingToDo, "there are no reply texts: write them in the window");
    case RunEnd::kDailyCap:
      return EndWith(kDone, "today's cap of " + std::to_string(settings_.dailyCap) +
                                " replies is reached: the next run goes on tomorrow");
  }
}

void ConsoleRun::KeepList(const std::string& list) {
  // As the window keeps a list it read from the boards: the user's list now.
  files::MakePrivateFolder(files::Paths::Utf8(files::Paths::DataFolder()));
  const std::string failure = files::WriteListFile(
      files::Paths::Utf8(files::ThreadListFile(files::Paths::DataFolder())), net::FileBytesOf(list));
  if (!failure.empty()) console_.Error(failure);
}

void ConsoleRun::EndWith(int code, std::string why) {
  if (ended_) return;
  ended_ = true;
  code_ = code;
  why_ = std::move(why);
}

int ConsoleRun::Finish() {
  // The end never hangs: whatever is left after a few seconds ends with the process.
  const int code = code_;
  platform::EndWithinLimit(code);
  bot_->Stop();
  const bool ended = platform::WaitForWorkers(std::chrono::milliseconds(3000));  // as at the window's end
  // What the workers said last: the rows they finished go to the day's file.
  for (ConsoleView::Event& event : view_.Drain()) {
    if (std::holds_alternative<ConsoleView::NewRow>(event) || std::holds_alternative<ConsoleView::RowDone>(event) ||
        std::holds_alternative<ConsoleView::Counts>(event))
      Take(event);
  }
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began_).count();
  std::string summary = "回复成功 " + std::to_string(counts_.total) + " 次";
  if (counts_.held > 0) summary += "，待审核 " + std::to_string(counts_.held) + " 次";
  summary += "，错误 " + std::to_string(counts_.errors) + " 次，用时 " + std::to_string(seconds / 60) + " 分 " +
             std::to_string(seconds % 60) + " 秒。";
  console_.Summary(summary + " Ended: " + why_ + " (exit code " + std::to_string(code) + ").");
  if (!ended) {
    platform::Diagnose("a worker had not ended at the end (the forum is slow); it ends with the program");
    std::fflush(nullptr);
    platform::EndProcessNow(code);
  }
  bot_.reset();
  return code;
}

}  // namespace

int RunForum(const RunOptions& options) {
  const Console console(options.quiet);
  ConsoleRun run(options, console);
  return run.Run();
}

}  // namespace vantrel::cli
