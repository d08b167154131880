#include "ui/main_window.h"

#include "net/url.h"
#include "ui/boards_dialog.h"
#include "ui/bot_view.h"
#include "ui/browser_pane.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "files/default_replies.h"
#include "ui/forum_place.h"
#include "ui/handover.h"
#include "ui/kept_settings.h"
#include "ui/layout.h"
#include "ui/log_panel.h"
#include "ui/memory_trim.h"
#include "ui/message_boxes.h"
#include "files/paths.h"
#include "ui/settings_panel.h"
#include "ui/system_text_edit.h"
#include "ui/thread_list_panel.h"
#include "ui/tray.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QUrl>

// Resources of a static library are registered by hand.
static void InitResources() { Q_INIT_RESOURCE(vantrel); }

namespace vantrel::ui {

using namespace controls;

MainWindow::MainWindow(Settings settings, QWidget* parent) : QWidget(parent), settings_(std::move(settings)) {
  DressWindow();
  MakeParts();
  if (settings_.keepUserData) KeepAcrossRuns();
  ConnectParts();
}

// The window itself: its name, frame, size and icon, and the ways it reaches the desktop.
void MainWindow::DressWindow() {
  setObjectName(ControlName(kWindow));
  setWindowTitle(QStringLiteral("Vantrel1.0"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(989, 650);
  InitResources();
  QIcon icon;
  icon.addFile(QStringLiteral(":/vantrel/icon-48.png"), QSize(48, 48));
  icon.addFile(QStringLiteral(":/vantrel/icon-32.png"), QSize(32, 32));
  setWindowIcon(icon);
  seams_.openAddress = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); };
  seams_.trimMemory = MemoryTrim::GiveBack;
  seams_.anonymousBytes = MemoryTrim::AnonymousResidentBytes;
  seams_.quit = [] { QApplication::quit(); };
  alive_ = new QObject(this);
}

// The window's pieces, in the order the keyboard's focus goes through them.
void MainWindow::MakeParts() {
  tray_ = new Tray(this);
  messages_ = new MessageBoxes(this, seams_);
  botView_ = new BotView(this);
  forum_ = new ForumPlace(settings_.forumBase, settings_.runForumBase, this);
  settingsPanel_ = new SettingsPanel(this, *forum_, *messages_);
  threadList_ = new ThreadListPanel(this, {forum_, settings_.cacheFolder}, seams_, *messages_);
  auto* replyGroup = new GroupBox(QStringLiteral("语言区"), this);
  replyGroup->setObjectName(ControlName(kReplyGroup));
  replyGroup->setAlignment(Qt::AlignHCenter);
  replyGroup->setGeometry(layout::Rect(kReplyGroup));
  replies_ = new SystemTextEdit(replyGroup);
  replies_->setObjectName(ControlName(kReplyTextBox));
  replies_->setGeometry(layout::Rect(kReplyTextBox));
  replies_->SetSystemText(files::DefaultReplyTexts());
  browser_ = new BrowserPane(this, settings_.withBrowser, settings_.keepUserData);
  logPanel_ = new LogPanel(this, seams_, settings_.keepUserData ? files::Paths::LogFolder() : QString());
  trim_ = new MemoryTrim(this, settingsPanel_->CurrentSettings().trimMemory, seams_);
  connect(settingsPanel_, &SettingsPanel::trimMemoryChanged, trim_, &MemoryTrim::SetOn);
  settingsPanel_->SetTexts(threadList_->box(), replies_);
  botView_->SetTargets({this, settingsPanel_, logPanel_, tray_, messages_,
                        net::UrlHost(settings_.makerSite.toStdString(), false),
                        [this](const std::string& list) { threadList_->TakeList(list); }});
}

// What the user set, kept in the files across runs.
void MainWindow::KeepAcrossRuns() {
  kept_ = new KeptSettings(*settingsPanel_, *forum_, *replies_, *threadList_->box(), files::Paths::ConfigFolder(),
                           files::Paths::DataFolder());
  threadList_->SetKept(kept_);
  // The session's end (signing out, shutting down) asks first, then may end
  // the process without an exit: what changed is kept as it asks.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &MainWindow::SaveKept);
}

void MainWindow::ConnectParts() {
  connect(threadList_, &ThreadListPanel::loaded, this, &MainWindow::threadListLoaded);
  connect(threadList_, &ThreadListPanel::loaded, this, &MainWindow::ShowListHint);
  connect(threadList_->box(), &SystemTextEdit::contentChanged, this, [this] {
    if (threadList_->box()->LineCount() > 0) botView_->ClearHint();
  });
  settingsPanel_->ForumChanged();
  // A new forum, taken at once (the address cannot change while the bot runs).
  connect(forum_, &ForumPlace::changed, this, [this](const QString& base) {
    settingsPanel_->ForumChanged();
    threadList_->ForumChanged();
    browser_->OpenForumPage(base);
  });

  connect(threadList_, &ThreadListPanel::readBoardsRequested, this, &MainWindow::OpenBoards);
  connect(settingsPanel_, &SettingsPanel::readBoardsRequested, this, &MainWindow::OpenBoards);
  connect(tray_, &Tray::restored, this, &MainWindow::CenterOnScreen);
  connect(tray_, &Tray::hidden, trim_, &MemoryTrim::MarkDue);
  connect(logPanel_, &LogPanel::cleared, trim_, &MemoryTrim::MarkDue);
  connect(tray_, &Tray::exitRequested, this, [this] { EndProgram(0); });  // removes the icon, then ends at once
  connect(tray_, &Tray::moreSettingsRequested, settingsPanel_, [this] { settingsPanel_->OpenMoreSettings(); });
  auto* moreSettingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
  connect(moreSettingsKey, &QShortcut::activated, settingsPanel_, [this] { settingsPanel_->OpenMoreSettings(); });
}

MainWindow::~MainWindow() {
  delete alive_;  // what workers hand over from now on finds no window
  alive_ = nullptr;
  // The child widgets are deleted by the QWidget destructor, after this body, so the reply box can
  // still be read here.
  if (kept_ != nullptr) kept_->Save();
  browser_->Close();  // a page must go before its profile
}

// The worker's function gets the window as its argument, but the pointer is used only inside work
// that depends on alive_. The window therefore must not start to go before alive_ does.
MainWindow::Handover MainWindow::HandoverToWindow() {
  Handover handover = [toWindow = HandoverWhile(alive_), window = this](std::function<void(MainWindow&)> work) {
    toWindow([window, work = std::move(work)] { work(*window); });
  };
  return handover;
}

// May be called from any thread. Saving and removing the icon touch the window's objects, so a
// call from another thread skips both and goes straight to the end. When the endProgram seam is
// set, it takes the place of leaving the event loop.
void MainWindow::EndProgram(int exitCode) {
  if (QThread::currentThread() == thread()) {
    if (kept_ != nullptr) kept_->Save();
    tray_->RemoveIcon();
  }
  if (seams_.endProgram) {
    seams_.endProgram(exitCode);
    return;
  }
  // The event loop ends with this code, and main() ends the program the clean way.
  QCoreApplication::exit(exitCode);
}

void MainWindow::SaveKept() {
  if (kept_ != nullptr) kept_->Save();
}

// The destructor closes the browser again, so BrowserPane::Close has to bear a second call.
void MainWindow::CloseBrowser() { browser_->Close(); }

void MainWindow::OpenForum() {
  browser_->OpenForumPage(forum_->Base());
  // A build without a forum asks for it, where a new user cannot miss it.
  if (!forum_->Known()) settingsPanel_->OpenMoreSettings(true);
}

BoardsDialog* MainWindow::boardsDialog() const { return boards_; }

void MainWindow::OpenBoards() {
  if (boards_ != nullptr) {
    boards_->raise();
    boards_->activateWindow();
    return;
  }
  if (!forum_->Known()) return;
  BoardsDialog::Hooks hooks;
  hooks.forumBase = forum_->Base().toStdString();
  hooks.record = record_;
  hooks.noRepeat = [this] { return settingsPanel_->CurrentSettings().noRepeat; };
  hooks.keep = [this](const bot::BoardSettings& chosen) { settingsPanel_->SetBoardSettings(chosen); };
  hooks.takeList = [this](const std::string& list) { threadList_->TakeList(list); };
  // Above 更多设置 when it opens from there.
  QWidget* parent = QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : this;
  auto* dialog = new BoardsDialog(settingsPanel_->boardSettings(), std::move(hooks), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  boards_ = dialog;
  dialog->open();
}

void MainWindow::ShowListHint() {
  // A forum the user set has no list of its own at first: the wait label says where one comes from.
  if (threadList_->box()->LineCount() == 0 && forum_->Known() && !forum_->OffersBuiltinList() &&
      !settingsPanel_->running())
    botView_->ShowHint(QStringLiteral("等待时间：请导入帖子号列表或读取版块"));
}

void MainWindow::CenterOnScreen() {
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The available area leaves out task bars, and the frame includes the title bar, so the outer
  // window is what gets centred. With a 1920 x 1040 area at 0,0 and a 989 x 650 frame, the top
  // left corner goes to 465,195.
  const QRect area = screen->availableGeometry();
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    // Hiding waits for the next turn of the event loop, so that the change of state is fully
    // handled before the window disappears.
    QTimer::singleShot(0, tray_, &Tray::HideWindow);
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Esc reaches the window only when the focused control did not use it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    // close() goes through closeEvent, so Esc ends the program just as the close button does.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

// Closing ends the program, whereas minimising only hides the window in the tray. The settings are
// saved and the icon removed before the quit is asked for.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (kept_ != nullptr) kept_->Save();
  tray_->RemoveIcon();
  event->accept();
  if (seams_.quit) seams_.quit();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Done on the first show only; later shows leave size and place alone.
  if (!sizedToFrame_) {
    sizedToFrame_ = true;
    // The outer size is 989 x 650 whatever the window manager's frame.
    QTimer::singleShot(0, this, [this] {
      // The frame's size is known only after the window manager has put it on, hence the timer. A
      // frame adding 2 to the width and 30 to the height gives an inner size of 987 x 620. The
      // window is then centred again, since its size may have changed.
      const QSize margins = frameGeometry().size() - geometry().size();
      if (margins.width() > 0 || margins.height() > 0) setFixedSize(QSize(989, 650) - margins);
      CenterOnScreen();
    });
    CenterOnScreen();
  }
}

}  // namespace vantrel::ui
