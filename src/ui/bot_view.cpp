#include "ui/bot_view.h"

#include "bot/texts.h"
#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/layout.h"
#include "ui/log_panel.h"
#include "ui/message_boxes.h"
#include "ui/settings_panel.h"
#include "ui/tray.h"

#include <QLabel>
#include <QThread>

namespace vantrel::ui {

using namespace controls;

namespace {

// The same text again repaints nothing.
void SetText(QLabel* label, std::string_view text) {
  const QString shown = FromUtf8(text);
  if (label->text() != shown) label->setText(shown);
}

}  // namespace

BotView::BotView(QWidget* window) : GroupBox(QStringLiteral("论坛信息"), window) {
  setObjectName(ControlName(kAccountGroup));
  setAlignment(Qt::AlignHCenter);
  setGeometry(layout::Rect(kAccountGroup));
  name_ = AddLabel(kNameLabel, QStringLiteral("昵称："), {16, 24, 96, 24});
  level_ = AddLabel(kLevelLabel, QStringLiteral("等级："), {112, 24, 96, 24});
  money_ = AddLabel(kMoneyLabel, QStringLiteral("金钱："), {16, 56, 72, 24});
  points_ = AddLabel(kPointsLabel, QStringLiteral("积分："), {112, 56, 72, 24});
  nextLevel_ = AddLabel(kNextLevelLabel, QStringLiteral("升级还需：0 积分"), {16, 80, 176, 24});
  AddLabel(kAccountRuleLabel, QString(31, u'-'), {8, 96, 200, 24});
  current_ = AddLabel(kCurrentCountLabel, QStringLiteral("当前操作次数：0"), {16, 112, 176, 24});
  total_ = AddLabel(kTotalCountLabel, QStringLiteral("总共操作次数：0"), {16, 136, 176, 24});
  errors_ = AddLabel(kErrorCountLabel, QStringLiteral("错误次数：0"), {16, 160, 176, 24});
  held_ = AddLabel(kHeldCountLabel, QStringLiteral("待审核：0"), {112, 160, 96, 24});
  held_->hide();
  wait_ = AddLabel(kWaitLabel, QStringLiteral("等待时间：0"), {16, 184, 176, 24});
  QFont waitFont = wait_->font();
  waitFont.setPixelSize(16);
  waitFont.setBold(true);
  wait_->setFont(waitFont);
}

QLabel* BotView::AddLabel(std::string_view name, const QString& caption, QRect place) {
  // The box is the label's parent and deletes it, so the members can stay plain pointers.
  auto* l = new QLabel(caption, this);
  l->setTextFormat(Qt::PlainText);  // what the forum sends is shown, never rendered
  l->setObjectName(ControlName(name));
  l->setGeometry(place);
  return l;
}

void BotView::Show(std::function<void()> f) {
  {
    // The lock ends with this block because ShowQueued takes the same mutex, which is not
    // recursive; holding it on would deadlock.
    std::lock_guard lock(mutex_);
    toShow_.push_back(std::move(f));
  }
  // From a worker, the step's events wait for its end (StepDone), so that the
  // window wakes once for them all.
  if (QThread::currentThread() == thread()) ShowQueued();
}

void BotView::StepDone() {
  if (QThread::currentThread() == thread()) return;  // shown already
  {
    std::lock_guard lock(mutex_);
    // A call already posted will also take what was queued since. If a worker queues three reports
    // and ends its step, then queues two more and ends another before the window wakes, one
    // wake-up shows all five.
    if (toShow_.empty() || showPosted_) return;
    showPosted_ = true;
  }
  QMetaObject::invokeMethod(
      this, [this] { ShowQueued(); }, Qt::QueuedConnection);
}

// Runs on the window's thread only. It goes on until the queue is empty, so reports that arrive
// meanwhile are shown in the same pass.
void BotView::ShowQueued() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(mutex_);
      if (toShow_.empty()) {
        // Cleared under the lock that found the queue empty. A report added later then finds the
        // flag down and its StepDone posts again; cleared outside the lock, that wake-up could be
        // lost.
        showPosted_ = false;
        return;
      }
      // Taken off the queue before it runs, so a nested ShowQueued cannot show it twice.
      next = std::move(toShow_.front());
      toShow_.pop_front();
    }
    // Run without the lock, so that workers can go on queueing and the closure itself may lead to
    // another report.
    next();
  }
}

void BotView::RunningChanged(bool running) {
  Show([this, running] { targets_.settings->ShowRunning(running); });
}

void BotView::WaitChanged(bot::Wait wait) {
  Show([this, wait] {
    beforeHint_ = QString();
    SetText(wait_, bot::WaitText(wait));
  });
}

void BotView::ThreadListRead(const std::string& list) {
  Show([this, list] {
    if (targets_.takeList) targets_.takeList(list);
  });
}

void BotView::ShowHint(const QString& hint) {
  if (beforeHint_.isNull()) beforeHint_ = wait_->text();
  wait_->setText(hint);
}

void BotView::ClearHint() {
  if (beforeHint_.isNull()) return;
  wait_->setText(beforeHint_);
  beforeHint_ = QString();
}

void BotView::CaptionChanged(bot::RunCaption caption) {
  Show([this, caption] {
    const QString text = FromUtf8(bot::CaptionText(caption, targets_.makerHost));
    if (targets_.window->windowTitle() != text) targets_.window->setWindowTitle(text);
  });
}

void BotView::SuccessCountsChanged(int total, int current) {
  Show([this, total, current] {
    SetText(total_, bot::TotalCountText(total));
    SetText(current_, bot::CurrentCountText(current));
  });
}

void BotView::ErrorCountChanged(int errors) {
  Show([this, errors] { SetText(errors_, bot::ErrorCountText(errors)); });
}

void BotView::HeldCountChanged(int held) {
  Show([this, held] {
    SetText(held_, bot::HeldCountText(held));
    held_->show();
  });
}

void BotView::RowAdded(bot::RowId row, const bot::LogRow& content) {
  Show([this, row, content] {
    const int handle = targets_.log->AddRow(content.address, bot::RowContent(content), bot::RowStatus(content));
    if (content.outcome == bot::RowOutcome::kPending) pendingRows_.insert(row, handle);
  });
}

void BotView::RowFinished(bot::RowId row, bot::RowOutcome outcome, const std::string& words) {
  Show([this, row, outcome, words] {
    const auto it = pendingRows_.find(row);
    if (it == pendingRows_.end()) return;
    targets_.log->SetCell(it.value(), 4, bot::RowStatus(outcome, words));
    pendingRows_.erase(it);
  });
}

void BotView::AccountReading() {
  // Only money and points are blanked while the account is read; name and level keep their last
  // values until AccountRead.
  Show([this] {
    SetText(money_, "金钱：");
    SetText(points_, "积分：");
  });
}

void BotView::AccountRead(const forum::AccountPanel& panel) {
  Show([this, texts = bot::AccountTexts(panel)] {
    SetText(name_, texts[0]);
    SetText(money_, texts[1]);
    SetText(points_, texts[2]);
    SetText(nextLevel_, texts[3]);
    SetText(level_, texts[4]);
  });
}

void BotView::Notify(const bot::Message& message) {
  const bool plainly = message.notice == bot::Notice::kForumPace;
  Show([this, plainly, text = bot::NoticeText(message)] {
    if (targets_.tray != nullptr) targets_.tray->ShowNotice(FromUtf8(bot::NoticeTitle()), FromUtf8(text));
    // Told once and plainly, tray or not; the bot goes on while the box is open.
    if (plainly) targets_.messages->ShowLater(bot::NoticeTitle(), text);
  });
}

void BotView::RunEnded(const bot::Ending& ending) {
  switch (ending.reason) {
    case bot::RunEnd::kNotSignedIn:
    case bot::RunEnd::kForumStopped:
      // The tray's notice, then the message box.
      Notify(ending.message);
      ShowMessage(ending.message);
      break;
    case bot::RunEnd::kAllReplied:
    case bot::RunEnd::kNoThreadLeft:
    case bot::RunEnd::kNoTextFits:
      Notify(ending.message);
      break;
    case bot::RunEnd::kPaused:
    case bot::RunEnd::kNoThreads:
    case bot::RunEnd::kNoTexts:
    case bot::RunEnd::kDailyCap:
      break;  // the wait label says it
  }
}

void BotView::ShowMessage(const bot::Message& message) {
  // The bot has paused before it says why; no worker waits for the box.
  Show([this, text = bot::NoticeText(message)] { targets_.messages->ShowLater(bot::NoticeTitle(), text); });
}

}  // namespace vantrel::ui
