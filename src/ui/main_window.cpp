#include "ui/main_window.h"

#include "bot/workers.h"
#include "net/text.h"
#include "net/url.h"
#include "ui/bot_texts.h"
#include "ui/box_text.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/files/activity_log.h"
#include "ui/files/default_replies.h"
#include "ui/files/list_file.h"
#include "ui/files/thread_list.h"
#include "ui/group_box.h"
#include "ui/kept_settings.h"
#include "ui/log_model.h"
#include "ui/log_view.h"
#include "ui/paths.h"
#include "ui/system_text_edit.h"
#include "ui/tray.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>

// Resources of a static library are registered by hand.
static void InitResources() { Q_INIT_RESOURCE(vantrel); }

namespace vantrel::ui {

using namespace controls;

namespace {

struct Range {
  int lower;
  int upper;
};

const QHash<QString, Range>& AdjusterRanges() {
  static const QHash<QString, Range> ranges = {
      {ControlName(kReplyIntervalBox), {20, 300}},
      {ControlName(kAccountIntervalBox), {30, 100}},
      {ControlName(kRestAfterBox), {0, 100}},
      {ControlName(kRestLengthBox), {0, 400}},
  };
  return ranges;
}

// The process's anonymous resident memory, from /proc/self/statm (resident
// less file-backed and shared pages): a read the kernel answers from its
// counters, where asking the heap what it holds free walks every free chunk
// of every arena. The file stays open and is read again from its start, where
// the kernel writes the figures afresh. 0 when it cannot be read.
std::size_t AnonymousResidentBytes() {
  static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  if (fd < 0) return 0;
  char text[128];
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = '\0';
  unsigned long long fields[3];  // size, resident, shared (in pages)
  const char* at = text;
  for (unsigned long long& field : fields) {
    char* end = nullptr;
    field = std::strtoull(at, &end, 10);
    if (end == at) return 0;
    at = end;
  }
  if (fields[2] > fields[1]) return 0;
  return static_cast<std::size_t>(fields[1] - fields[2]) * page;
}

}  // namespace

MainWindow::MainWindow(Settings settings, QWidget* parent) : QWidget(parent), settings_(std::move(settings)) {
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
  seams_.trimMemory = [] { ::malloc_trim(0); };
  seams_.anonymousBytes = AnonymousResidentBytes;
  seams_.quit = [] { QApplication::quit(); };
  makerHost_ = net::UrlHost(settings_.makerSite.toStdString(), false);
  alive_ = new QObject(this);
  BuildControls();
  BuildMenus();
  BuildTimers();

  tray_ = new Tray(this);
  connect(tray_, &Tray::restored, this, &MainWindow::CenterOnScreen);
  connect(tray_, &Tray::hidden, this, [this] { trimDue_ = true; });
  connect(tray_, &Tray::exitRequested, this, [this] { EndProgram(0); });  // removes the icon, then ends at once
  connect(tray_, &Tray::moreSettingsRequested, this, &MainWindow::OpenMoreSettings);
  auto* moreSettingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
  connect(moreSettingsKey, &QShortcut::activated, this, &MainWindow::OpenMoreSettings);

  if (settings_.keepUserData) {
    kept_ = new KeptSettings(*this, Paths::ConfigFolder(), Paths::DataFolder());
    logFolder_ = Paths::LogFolder();
    MendLastLogFile(QFile::encodeName(logFolder_).toStdString());
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    lastLogId_ = LastLogId(QFile::encodeName(logFolder_).toStdString(), local);
  }

  SetClickHandler(ControlName(kImportButton), [this] { bot::StartWorker([this] { ImportThreadList(); }); });
  SetClickHandler(ControlName(kClearListButton), [this] { SetText(kThreadListBox, ""); });
  SetTimerHandler(ControlName(kStartupTimer), [this] {
    LoadThreadList();
    SetTimerPeriod(kStartupTimer, 0);
  });
  SetTimerHandler(ControlName(kTrimTimer), [this] { TrimWorkingSet(); });

  // Every change of what the user sets goes to the bot.
  for (QLineEdit* box : findChildren<QLineEdit*>())
    connect(box, &QLineEdit::textChanged, this, &MainWindow::SettingsChanged);
  for (QCheckBox* check : findChildren<QCheckBox*>())
    connect(check, &QCheckBox::toggled, this, &MainWindow::SettingsChanged);
  for (SystemTextEdit* edit : {threadBox_, replyBox_})
    connect(edit, &SystemTextEdit::contentChanged, this, &MainWindow::SettingsChanged);
}

MainWindow::~MainWindow() {
  delete alive_;  // what workers hand over from now on finds no window
  alive_ = nullptr;
  if (kept_ != nullptr) kept_->Save();
  // A page must go before its profile.
  delete browser_;
  browser_ = nullptr;
}

QWebEngineProfile* MainWindow::MakeBrowserProfile() {
  if (!settings_.keepUserData) return QWebEngineProfile::defaultProfile();
  // A profile with a storage name keeps the cookies that carry an expiry, so
  // a user who signed in yesterday is signed in today; its folder is the
  // owner's alone. Session cookies end with the program, as in any browser.
  const QString folder = Paths::BrowserFolder();
  const QString data = QFileInfo(folder).path();
  if (!KeptSettings::MakePrivateFolder(data) || !KeptSettings::MakePrivateFolder(folder)) {
    std::fprintf(stderr, "vantrel: cannot make the browser's folder %s; nothing the browser holds is kept\n",
                 qPrintable(folder));
    return QWebEngineProfile::defaultProfile();
  }
  auto* profile = new QWebEngineProfile(QStringLiteral("vantrel"), this);
  profile->setPersistentStoragePath(folder);
  profile->setCachePath(Paths::BrowserCacheFolder());
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  return profile;
}

void MainWindow::BuildControls() {
  auto group = [](QWidget* parent, controls::Name name, const char* caption, QRect place) {
    auto* box = new GroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(ControlName(name));
    box->setAlignment(Qt::AlignHCenter);
    box->setGeometry(place);
    return box;
  };
  auto label = [](QWidget* parent, controls::Name name, const QString& caption, QRect place) {
    auto* l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);  // what the forum sends is shown, never rendered
    l->setObjectName(ControlName(name));
    l->setGeometry(place);
    return l;
  };
  auto check = [](QWidget* parent, controls::Name name, const char* caption, QRect place) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(ControlName(name));
    c->setGeometry(place);
    c->setChecked(DefaultChecked(name));
    return c;
  };
  auto button = [this](QWidget* parent, controls::Name name, const char* caption, QRect place) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(ControlName(name));
    b->setGeometry(place);
    const QString key = b->objectName();
    connect(b, &QPushButton::clicked, this, [this, key] {
      // What the user set just before the click goes with it.
      if (publishDue_) PublishSettings();
      auto it = clickHandlers_.find(key);
      if (it != clickHandlers_.end() && it.value()) it.value()();
    });
    return b;
  };
  QFont numberFont = font();
  numberFont.setPixelSize(13);
  auto number = [this, &numberFont](QWidget* parent, controls::Name name, QRect place) {
    const std::string_view text = DefaultText(name);
    auto* e = new QLineEdit(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), parent);
    e->setObjectName(ControlName(name));
    e->setGeometry(place);
    e->setFont(numberFont);
    // The adjuster: two arrows, 18 pixels wide, as tall as the box, right of it.
    auto* adjuster = new QWidget(parent);
    adjuster->setObjectName(e->objectName() + ControlName(kAdjusterSuffix));
    adjuster->setGeometry(place.right() + 1, place.top(), 18, place.height());
    const QString key = e->objectName();
    for (bool up : {true, false}) {
      auto* arrow = new QToolButton(adjuster);
      arrow->setObjectName(key + ControlName(up ? kAdjusterUpSuffix : kAdjusterDownSuffix));
      arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
      arrow->setFocusPolicy(Qt::NoFocus);
      const int half = place.height() / 2;
      arrow->setGeometry(0, up ? 0 : half, 18, up ? half : place.height() - half);
      connect(arrow, &QToolButton::clicked, this, [this, key, up] { Adjust(key, up); });
    }
    return e;
  };

  QGroupBox* accountGroup = group(this, kAccountGroup, "论坛信息", {8, 16, 216, 216});
  label(accountGroup, kNameLabel, QStringLiteral("昵称："), {16, 24, 96, 24});
  label(accountGroup, kLevelLabel, QStringLiteral("等级："), {112, 24, 96, 24});
  label(accountGroup, kMoneyLabel, QStringLiteral("金钱："), {16, 56, 72, 24});
  label(accountGroup, kPointsLabel, QStringLiteral("积分："), {112, 56, 72, 24});
  label(accountGroup, kNextLevelLabel, QStringLiteral("升级还需：0 积分"), {16, 80, 176, 24});
  label(accountGroup, kAccountRuleLabel, QString(31, u'-'), {8, 96, 200, 24});
  label(accountGroup, kCurrentCountLabel, QStringLiteral("当前操作次数：0"), {16, 112, 176, 24});
  label(accountGroup, kTotalCountLabel, QStringLiteral("总共操作次数：0"), {16, 136, 176, 24});
  label(accountGroup, kErrorCountLabel, QStringLiteral("错误次数：0"), {16, 160, 176, 24});
  label(accountGroup, kHeldCountLabel, QStringLiteral("待审核：0"), {112, 160, 96, 24})->hide();
  QLabel* wait = label(accountGroup, kWaitLabel, QStringLiteral("等待时间：0"), {16, 184, 176, 24});
  QFont waitFont = wait->font();
  waitFont.setPixelSize(16);
  waitFont.setBold(true);
  wait->setFont(waitFont);

  QGroupBox* settingsGroup = group(this, kSettingsGroup, "设置", {240, 16, 256, 224});
  // 更多设置 is a right-click away, so the group shows nothing more than it always did.
  settingsGroup->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(settingsGroup, &QWidget::customContextMenuRequested, this, [this, settingsGroup](const QPoint& pos) {
    settingsMenu_->popup(settingsGroup->mapToGlobal(pos) + QPoint(3, 3));
  });
  label(settingsGroup, kReplyIntervalCaption, QStringLiteral("回复速度："), {8, 24, 56, 24});
  number(settingsGroup, kReplyIntervalBox, {64, 24, 24, 24});
  label(settingsGroup, kReplyIntervalUnit, QStringLiteral("秒"), {112, 24, 16, 24});
  label(settingsGroup, kAccountIntervalCaption, QStringLiteral("取信息："), {128, 24, 48, 24});
  number(settingsGroup, kAccountIntervalBox, {176, 24, 32, 24});
  label(settingsGroup, kAccountIntervalUnit, QStringLiteral("秒"), {232, 24, 16, 24});
  label(settingsGroup, kRestAfterCaption, QStringLiteral("操作："), {32, 56, 32, 24});
  number(settingsGroup, kRestAfterBox, {64, 56, 24, 24});
  label(settingsGroup, kRestAfterUnit, QStringLiteral("次"), {112, 56, 16, 24});
  label(settingsGroup, kRestLengthCaption, QStringLiteral("休息："), {139, 54, 32, 24});
  number(settingsGroup, kRestLengthBox, {176, 56, 32, 24});
  label(settingsGroup, kRestLengthUnit, QStringLiteral("秒"), {232, 56, 16, 24});
  label(settingsGroup, kSettingsRuleLabel, QString(41, u'-'), {3, 88, 240, 16});
  check(settingsGroup, kNoRepeatCheck, "回帖不重复", {16, 104, 80, 24});
  check(settingsGroup, kRandomTextCheck, "随机回复内容", {128, 104, 96, 24});
  check(settingsGroup, kRecommendCheck, "每帖点[支持]", {16, 128, 96, 24});
  check(settingsGroup, kSignInCheck, "每日签到", {128, 128, 88, 24});
  check(settingsGroup, kTrimMemoryCheck, "内存优化", {16, 152, 96, 24});
  button(settingsGroup, kStartButton, "启动", {24, 184, 80, 32});
  button(settingsGroup, kPauseButton, "暂停", {128, 184, 80, 32})->setEnabled(false);

  threadGroup_ = group(this, kThreadGroup, "帖子号[]", {8, 232, 216, 232});
  threadBox_ = new SystemTextEdit(threadGroup_);
  threadBox_->setObjectName(ControlName(kThreadListBox));
  threadBox_->setGeometry(8, 24, 200, 176);
  connect(threadBox_, &SystemTextEdit::contentChanged, this, &MainWindow::ShowThreadCount);
  button(threadGroup_, kImportButton, "导入", {16, 208, 88, 24});
  button(threadGroup_, kClearListButton, "清空", {120, 208, 88, 24});

  QGroupBox* replyGroup = group(this, kReplyGroup, "语言区", {240, 248, 248, 216});
  replyBox_ = new SystemTextEdit(replyGroup);
  replyBox_->setObjectName(ControlName(kReplyTextBox));
  replyBox_->setGeometry(8, 16, 232, 192);
  replyBox_->SetSystemText(DefaultReplyTexts());

  QGroupBox* browserGroup = group(this, kBrowserGroup, "Skarvel论坛[登录]", {504, 8, 472, 456});
  if (settings_.withBrowser) {
    profile_ = MakeBrowserProfile();
    browser_ = new QWebEngineView(browserGroup);
    browser_->setPage(new QWebEnginePage(profile_, browser_));
    browser_->setObjectName(ControlName(kBrowser));
    browser_->setGeometry(8, 16, 456, 432);
    // A forum page wider than the view puts its sign-in form out of sight on
    // the right: a guest's page scrolls it into view, so signing in needs no hunt.
    connect(browser_, &QWebEngineView::loadFinished, browser_, [this](bool ok) {
      if (!ok || browser_ == nullptr) return;
      browser_->page()->runJavaScript(
          QStringLiteral("(function(){var f=document.getElementById('lsform');if(!f)return false;"
                         "var r=f.getBoundingClientRect();if(r.left>=0&&r.right<=window.innerWidth)return false;"
                         "f.scrollIntoView({block:'nearest',inline:'nearest'});return true;})()"));
    });
  }

  log_ = new LogView(this);
  log_->setObjectName(ControlName(kLog));
  log_->setGeometry(8, 464, 968, 152);
  logRows_ = new LogModel(kLogRowLimit,
                          {QStringLiteral("ID"), QStringLiteral("时间"), QStringLiteral("地址"), QStringLiteral("内容"),
                           QStringLiteral("状态")},
                          log_);
  log_->setModel(logRows_);
  const int widths[] = {40, 100, 400, 240, 180};
  for (int i = 0; i < LogModel::kColumns; ++i) log_->setColumnWidth(i, widths[i]);
  log_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(log_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { ShowLogMenu(log_->viewport()->mapToGlobal(pos)); });
}

void MainWindow::BuildMenus() {
  logMenu_ = new QMenu(ControlName(kLogMenu), this);
  logMenu_->setObjectName(ControlName(kLogMenu));
  logMenu_->addAction(QStringLiteral("打开回帖地址"), this, [this] { OpenSelectedAddress(); });
  logMenu_->addAction(QStringLiteral("删除"), this, [this] { DeleteSelectedRow(); });
  logMenu_->addAction(QStringLiteral("清空"), this, [this] { ClearLog(); });
  settingsMenu_ = new QMenu(ControlName(kSettingsMenu), this);
  settingsMenu_->setObjectName(ControlName(kSettingsMenu));
  settingsMenu_->addAction(QStringLiteral("更多设置..."), this, [this] { OpenMoreSettings(); });
}

void MainWindow::BuildTimers() {
  struct TimerLayout {
    controls::Name name;
    int period;
    Qt::TimerType type;
  };
  const TimerLayout timers[] = {{kStartupTimer, 1000, Qt::CoarseTimer}, {kTrimTimer, 500, Qt::CoarseTimer}};
  for (const TimerLayout& s : timers) {
    auto* timer = new QTimer(this);
    const QString name = ControlName(s.name);
    timer->setObjectName(name);
    timer->setTimerType(s.type);
    connect(timer, &QTimer::timeout, this, [this, name] {
      auto it = timerHandlers_.find(name);
      if (it != timerHandlers_.end() && it.value()) it.value()();
    });
    timers_.insert(name, timer);
    if (s.period > 0) timer->start(s.period);
  }
}

void MainWindow::SetTimerHandler(const QString& timer, std::function<void()> handler) {
  timerHandlers_[timer] = std::move(handler);
}

void MainWindow::SetClickHandler(const QString& button, std::function<void()> handler) {
  clickHandlers_[button] = std::move(handler);
}

void MainWindow::OpenForumPage() {
  if (browser_ != nullptr) browser_->setUrl(QUrl(settings_.forumBase + QStringLiteral("/forum.php")));
}

void MainWindow::OnWindowThread(const std::function<void()>& f) {
  if (QThread::currentThread() == thread()) {
    f();
  } else {
    QMetaObject::invokeMethod(
        this, [&f] { f(); }, Qt::BlockingQueuedConnection);
  }
}

MainWindow::Handover MainWindow::HandoverToWindow() {
  QPointer<QObject> alive(alive_);
  MainWindow* window = this;
  // The application object lives as long as the program; the check is made
  // on the window's thread, where the window ends.
  return [alive, window](std::function<void(MainWindow&)> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive, window, work = std::move(work)] {
          if (!alive.isNull()) work(*window);
        },
        Qt::QueuedConnection);
  };
}

void MainWindow::Later(std::function<void()> f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); }

void MainWindow::Show(std::function<void()> f) {
  {
    std::lock_guard lock(showMutex_);
    toShow_.push_back(std::move(f));
  }
  // From a worker, the step's events wait for its end (StepDone), so that the
  // window wakes once for them all.
  if (QThread::currentThread() == thread()) ShowQueued();
}

void MainWindow::StepDone() {
  if (QThread::currentThread() == thread()) return;  // shown already
  {
    std::lock_guard lock(showMutex_);
    if (toShow_.empty() || showPosted_) return;
    showPosted_ = true;
  }
  QMetaObject::invokeMethod(
      this, [this] { ShowQueued(); }, Qt::QueuedConnection);
}

void MainWindow::ShowQueued() {
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard lock(showMutex_);
      if (toShow_.empty()) {
        showPosted_ = false;
        return;
      }
      next = std::move(toShow_.front());
      toShow_.pop_front();
    }
    next();
  }
}

QWidget* MainWindow::Control(std::string_view name) const {
  const QString key = ControlName(name);
  if (key == objectName()) return const_cast<MainWindow*>(this);
  QPointer<QWidget>& kept = controls_[key];
  if (kept.isNull()) kept = findChild<QWidget*>(key);
  return kept;
}

std::string MainWindow::ReadText(std::string_view box) {
  std::string out;
  OnWindowThread([&] {
    QWidget* w = Control(box);
    if (auto* edit = qobject_cast<SystemTextEdit*>(w)) {
      out = edit->SystemText();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      out = ToUtf8(line->text());
    }
  });
  return out;
}

void MainWindow::SetText(std::string_view box, std::string_view text) {
  OnWindowThread([&] {
    QWidget* w = Control(box);
    if (auto* edit = qobject_cast<SystemTextEdit*>(w)) {
      edit->SetSystemText(text);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      line->setText(BoxTextFromUtf8(text));
    }
  });
}

void MainWindow::AppendText(std::string_view box, std::string_view text) {
  OnWindowThread([&] {
    if (auto* edit = qobject_cast<SystemTextEdit*>(Control(box))) edit->AppendSystemText(text);
  });
}

void MainWindow::SetCaption(std::string_view control, std::string_view caption) {
  OnWindowThread([&] {
    QWidget* w = Control(control);
    const QString text = FromUtf8(caption);
    // The same text again repaints nothing.
    if (w == this) {
      if (windowTitle() != text) setWindowTitle(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text() != text) l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      if (g->title() != text) g->setTitle(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (b->text() != text) b->setText(text);
    }
  });
}

std::string MainWindow::Caption(std::string_view control) {
  std::string out;
  OnWindowThread([&] {
    QWidget* w = Control(control);
    if (w == this) {
      out = ToUtf8(windowTitle());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      out = ToUtf8(l->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      out = ToUtf8(g->title());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      out = ToUtf8(b->text());
    }
  });
  return out;
}

bool MainWindow::IsChecked(std::string_view checkBox) {
  bool out = false;
  OnWindowThread([&] {
    if (auto* c = qobject_cast<QCheckBox*>(Control(checkBox))) out = c->isChecked();
  });
  return out;
}

void MainWindow::SetEnabled(std::string_view button, bool enabled) {
  OnWindowThread([&] {
    if (QWidget* w = Control(button)) w->setEnabled(enabled);
  });
}

bool MainWindow::IsEnabled(std::string_view button) {
  bool out = false;
  OnWindowThread([&] {
    if (QWidget* w = Control(button)) out = w->isEnabled();
  });
  return out;
}

int MainWindow::TimerPeriod(std::string_view timer) {
  int out = 0;
  OnWindowThread([&] {
    QTimer* t = timers_.value(ControlName(timer));
    out = (t != nullptr && t->isActive()) ? t->interval() : 0;
  });
  return out;
}

void MainWindow::SetTimerPeriod(std::string_view timer, int ms) {
  OnWindowThread([&] {
    QTimer* t = timers_.value(ControlName(timer));
    if (t == nullptr) return;
    if (ms <= 0) {
      t->stop();
    } else if (!(t->isActive() && t->interval() == ms)) {
      t->start(ms);
    }
  });
}

int MainWindow::AddLogRow(std::string_view address, std::string_view content, std::string_view status) {
  int handle = -1;
  OnWindowThread([&] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    handle = ++lastLogRow_;
    // IDs count on through deletions, 清空 and restarts: the day's file never repeats one.
    LogModel::Cells cells{QString::number(++lastLogId_), FromUtf8(LogTimeText(local)), FromUtf8(address),
                          FromUtf8(content), FromUtf8(status)};
    if (!logFolder_.isEmpty()) {
      UnfinishedRow& kept = unfinishedRows_[handle];
      kept.time = local;
      kept.cells[0] = cells[0];
      kept.cells[1] = QString::fromUtf8(LogFileTime(local));
      for (int column = 2; column < LogModel::kColumns; ++column) kept.cells[column] = cells[column];
    }
    logRows_->Append(handle, std::move(cells));
    // A row that comes with its status is finished.
    if (!logFolder_.isEmpty() && !status.empty()) KeepLogRow(handle);
  });
  return handle;
}

void MainWindow::SetLogCell(int row, int column, std::string_view text) {
  OnWindowThread([&] {
    if (column < 0 || column > 4) return;
    const QString cell = FromUtf8(text);
    logRows_->SetCell(row, column, cell);
    auto unfinished = unfinishedRows_.find(row);
    if (unfinished == unfinishedRows_.end() || column < 2) return;
    unfinished->cells[column] = cell;
    if (column == 4) KeepLogRow(row);
  });
}

void MainWindow::KeepLogRow(int row) {
  const UnfinishedRow done = unfinishedRows_.take(row);  // each row goes to the file once
  std::vector<std::string> fields;
  for (const QString& cell : done.cells) fields.push_back(cell.toStdString());
  const std::string folder = QFile::encodeName(logFolder_).toStdString();
  std::string failure;
  if (!KeptSettings::MakePrivateFolder(logFolder_)) {
    failure = "cannot make the log folder " + folder;
  } else {
    failure = AppendLogLine(folder, done.time, LogCsvLine(fields));
  }
  // The row stays in the window either way; a disk that stays full is said once, not once a row.
  if (!failure.empty() && !logFailing_) std::fprintf(stderr, "vantrel: %s\n", failure.c_str());
  logFailing_ = !failure.empty();
}

void MainWindow::ShowMessage(std::string_view title, std::string_view text) {
  const QString t = FromUtf8(title);
  const QString m = FromUtf8(text);
  if (seams_.showMessage) {
    OnWindowThread([&] { seams_.showMessage(t, m); });
    return;
  }
  if (QThread::currentThread() == thread()) {
    QMessageBox box(QMessageBox::NoIcon, t, m, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(ControlName(kMessageBox));
    box.exec();
    return;
  }
  // The box belongs to the window's thread and blocks only the caller.
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  QMetaObject::invokeMethod(this, [t, m, closed] {
    auto* box = new QMessageBox(QMessageBox::NoIcon, t, m, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setObjectName(ControlName(kMessageBox));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    QObject::connect(box, &QMessageBox::finished, box, [closed] { closed->set_value(); });
    box->show();
  });
  done.wait();
}

bool MainWindow::AskYesNo(std::string_view title, std::string_view text) {
  bool yes = false;
  OnWindowThread([&] {
    const QString t = FromUtf8(title);
    const QString m = FromUtf8(text);
    if (seams_.askYesNo) {
      yes = seams_.askYesNo(t, m);
      return;
    }
    QMessageBox box(QMessageBox::Question, t, m, QMessageBox::Yes | QMessageBox::No);
    box.setTextFormat(Qt::PlainText);
    box.setObjectName(ControlName(kQuestionBox));
    yes = box.exec() == QMessageBox::Yes;
  });
  return yes;
}

void MainWindow::OpenAddress(std::string_view address) {
  const QString text = FromUtf8(address);
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // Only web addresses go to the default browser; a file or program path never does.
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return;
  OnWindowThread([&] {
    if (seams_.openAddress) seams_.openAddress(url.toString());
  });
}

void MainWindow::ShowNotice(std::string_view title, std::string_view text) {
  const QString t = FromUtf8(title);
  const QString m = FromUtf8(text);
  OnWindowThread([&] {
    if (tray_ != nullptr) tray_->ShowNotice(t, m);
  });
}

void MainWindow::EndProgram(int exitCode) {
  if (QThread::currentThread() == thread()) {
    if (kept_ != nullptr) kept_->Save();
    if (tray_ != nullptr) tray_->RemoveIcon();
  }
  if (seams_.endProgram) {
    seams_.endProgram(exitCode);
    return;
  }
  // The event loop ends with this code, and main() ends the program the clean way.
  QCoreApplication::exit(exitCode);
}

void MainWindow::CloseMessages() {
  const QString name = ControlName(kMessageBox);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->objectName() == name && box->isVisible())
      box->done(QMessageBox::Ok);
  }
}

void MainWindow::SaveKept() {
  if (kept_ != nullptr) kept_->Save();
}

void MainWindow::CloseBrowser() {
  delete browser_;
  browser_ = nullptr;
  if (profile_ != nullptr && profile_ != QWebEngineProfile::defaultProfile()) delete profile_;
  profile_ = nullptr;
}

void MainWindow::LoadThreadList() {
  // The files are read and written on a worker, which hands the list to the
  // window's thread and never touches the window: a window closed meanwhile
  // gets nothing.
  const QString keptFile = kept_ != nullptr ? kept_->ThreadListToLoad() : QString();
  const QString folder = settings_.cacheFolder.isEmpty() ? Paths::CacheFolder() : settings_.cacheFolder;
  const std::string base = settings_.forumBase.toStdString();
  bot::StartWorker([toWindow = HandoverToWindow(), keptFile, folder, base] {
    std::string text;
    std::string failure;
    if (!keptFile.isEmpty()) {
      text = net::TextOfFile(ReadListFile(QFile::encodeName(keptFile).toStdString()));
    } else {
      QDir().mkpath(folder);
      text = BuiltinThreadList(base);
      failure = WriteListFile(QFile::encodeName(Paths::BuiltinListFile(folder)).toStdString(), net::FileBytesOf(text));
    }
    toWindow([text = std::move(text), fromKeptFile = !keptFile.isEmpty(), failure](MainWindow& window) {
      window.ListLoaded(text, fromKeptFile, failure);
    });
  });
}

void MainWindow::ListLoaded(const std::string& text, bool fromKeptFile, const std::string& failure) {
  if (kept_ != nullptr) kept_->BeginListLoad();
  threadBox_->AppendSystemText(text);
  if (kept_ != nullptr) kept_->EndListLoad(fromKeptFile);
  emit threadListLoaded();
  // The box has the list that was made, whole, whether or not its scratch copy could be kept.
  if (!failure.empty()) {
    std::fprintf(stderr, "vantrel: %s\n", failure.c_str());
    ShowMessage("信息：", "帖子号列表的临时文件无法写入：\r\n" + failure);
  }
}

void MainWindow::ImportThreadList() {
  QString path;
  OnWindowThread([&] {
    if (seams_.chooseImportFile) {
      path = seams_.chooseImportFile();
      return;
    }
    QFileDialog dialog(this);
    dialog.setObjectName(ControlName(kImportDialog));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("文本文件(*.txt)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) path = dialog.selectedFiles().first();
  });
  if (path.isEmpty()) return;
  SetText(kThreadListBox, net::TextOfFile(ReadListFile(QFile::encodeName(path).toStdString())));
}

void MainWindow::ShowThreadCount() {
  threadGroup_->setTitle(QStringLiteral("帖子号[%1 个]").arg(threadBox_->LineCount()));
}

void MainWindow::Adjust(const QString& box, bool up) {
  auto* edit = findChild<QLineEdit*>(box);
  if (edit == nullptr || !AdjusterRanges().contains(box)) return;
  const Range range = AdjusterRanges().value(box);
  const int n = net::IntValue(ToUtf8(edit->text()));
  const long long next = static_cast<long long>(n) + (up ? 1 : -1);
  int value = 0;
  if (next >= range.lower && next <= range.upper) {
    value = static_cast<int>(next);
  } else {
    value = up ? range.lower : range.upper;
  }
  edit->setText(QString::number(value));
  edit->selectAll();
  edit->setFocus(Qt::OtherFocusReason);
}

void MainWindow::ShowLogMenu(const QPoint& globalPos) { logMenu_->popup(globalPos + QPoint(3, 3)); }

int MainWindow::SelectedLogRow() const {
  const QModelIndexList selected = log_->selectionModel()->selectedRows();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void MainWindow::OpenSelectedAddress() {
  const int row = SelectedLogRow();
  if (row < 0) return;
  OpenAddress(ToUtf8(logRows_->Cell(row, 2)));
}

void MainWindow::DeleteSelectedRow() {
  const int row = SelectedLogRow();
  if (row >= 0) logRows_->Remove(row);
}

void MainWindow::ClearLog() {
  trimDue_ = true;
  logRows_->Clear();
}

void MainWindow::TrimWorkingSet() {
  if (!IsChecked(kTrimMemoryCheck) || !seams_.trimMemory) return;
  // A trim hands pages back that the next allocations fault in again: it is
  // done only when the process has grown by enough since its low point. What
  // is freed and not given back stays resident, so it counts as growth; what
  // the heap reuses does not.
  const std::size_t held = seams_.anonymousBytes ? seams_.anonymousBytes() : 0;
  anonymousLow_ = std::min(anonymousLow_, held);
  if (!trimDue_ && held < anonymousLow_ + kTrimWorthBytes) return;
  trimDue_ = false;
  anonymousLow_ = held;
  seams_.trimMemory();
}

void MainWindow::CenterOnScreen() {
  QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QRect frame = frameGeometry();
  frame.moveCenter(area.center());
  move(frame.topLeft());
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    QTimer::singleShot(0, tray_, &Tray::HideWindow);
  }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Esc reaches the window only when the focused control did not use it.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (kept_ != nullptr) kept_->Save();
  tray_->RemoveIcon();
  event->accept();
  if (seams_.quit) seams_.quit();
}

void MainWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!sizedToFrame_) {
    sizedToFrame_ = true;
    // The outer size is 989 x 650 whatever the window manager's frame.
    QTimer::singleShot(0, this, [this] {
      const QSize margins = frameGeometry().size() - geometry().size();
      if (margins.width() > 0 || margins.height() > 0) setFixedSize(QSize(989, 650) - margins);
      CenterOnScreen();
    });
    CenterOnScreen();
  }
}

// Settings out -------------------------------------------------------------

bot::Settings MainWindow::CurrentSettings() const {
  auto text = [this](controls::Name name) {
    const auto* box = findChild<QLineEdit*>(ControlName(name));
    return box != nullptr ? ToUtf8(box->text()) : std::string();
  };
  auto checked = [this](controls::Name name) {
    const auto* check = findChild<QCheckBox*>(ControlName(name));
    return check != nullptr && check->isChecked();
  };
  bot::Settings s;
  s.intervalSeconds = net::IntValue(text(kReplyIntervalBox));
  s.accountIntervalSeconds = net::IntValue(text(kAccountIntervalBox));
  s.restAfter = text(kRestAfterBox);
  s.restSeconds = net::IntValue(text(kRestLengthBox));
  s.noRepeat = checked(kNoRepeatCheck);
  s.randomText = checked(kRandomTextCheck);
  s.recommend = checked(kRecommendCheck);
  s.signIn = checked(kSignInCheck);
  s.trimMemory = checked(kTrimMemoryCheck);
  s.spreadPercent = more_.spreadPercent;
  s.dailyCap = more_.dailyCap;
  s.signInTask = more_.signInTask;
  s.threads = threadBox_->SharedText();
  s.replyTexts = replyBox_->SharedText();
  return s;
}

void MainWindow::SetSettingsSink(std::function<void(bot::Settings)> sink) {
  settingsSink_ = std::move(sink);
  PublishSettings();
}

void MainWindow::SetMoreSettings(MoreSettings values) {
  values.spreadPercent = std::clamp(values.spreadPercent, 0, MoreSettings::kSpreadMax);
  values.dailyCap = std::clamp(values.dailyCap, 0, MoreSettings::kDailyCapMax);
  values.signInTask = std::clamp(values.signInTask, 1, MoreSettings::kSignInTaskMax);
  if (values == more_) return;
  more_ = values;
  emit moreSettingsChanged();
  SettingsChanged();
}

void MainWindow::OpenMoreSettings() {
  if (moreDialog_ != nullptr) {
    moreDialog_->raise();
    moreDialog_->activateWindow();
    return;
  }
  // The record's question and any failure go through the window's boxes and their seams.
  MoreSettingsDialog::Questions questions;
  questions.askYesNo = [this](const QString& title, const QString& text) {
    return AskYesNo(ToUtf8(title), ToUtf8(text));
  };
  questions.showMessage = [this](const QString& title, const QString& text) {
    ShowMessage(ToUtf8(title), ToUtf8(text));
  };
  // The forum's task list is read on a worker; the window's thread shows it.
  TaskListReader readTasks = [this](std::function<void(std::vector<forum::ForumTask>)> done) {
    bot::StartWorker(
        [toWindow = HandoverToWindow(), base = settings_.forumBase.toStdString(), done = std::move(done)]() mutable {
          std::vector<forum::ForumTask> tasks = forum::ReadTaskList(base);
          toWindow([tasks = std::move(tasks), done = std::move(done)](MainWindow&) { done(tasks); });
        });
  };
  auto* dialog = new MoreSettingsDialog(more_, record_, std::move(questions), std::move(readTasks), this);
  moreDialog_ = dialog;
  connect(dialog, &QDialog::accepted, this, [this, dialog] { SetMoreSettings(dialog->Values()); });
  connect(dialog, &QDialog::finished, this, [this, dialog] {
    if (moreDialog_ == dialog) moreDialog_.clear();
    dialog->deleteLater();
  });
  // Modal to the window, and the event loop goes on: the bot's calls into the window are answered meanwhile.
  dialog->open();
}

void MainWindow::SettingsChanged() {
  // A burst of changes (a list loading, a paste) goes out once, after it.
  if (publishDue_) return;
  publishDue_ = true;
  Later([this] {
    if (publishDue_) PublishSettings();
  });
}

void MainWindow::PublishSettings() {
  publishDue_ = false;
  if (settingsSink_) settingsSink_(CurrentSettings());
}

// What the bot reports ------------------------------------------------------

void MainWindow::RunningChanged(bool running) {
  Show([this, running] {
    SetEnabled(kStartButton, !running);
    SetEnabled(kPauseButton, running);
  });
}

void MainWindow::WaitChanged(bot::Wait wait) {
  Show([this, wait] { SetCaption(kWaitLabel, WaitText(wait)); });
}

void MainWindow::CaptionChanged(bot::RunCaption caption) {
  Show([this, caption] { SetCaption(kWindow, CaptionText(caption, makerHost_)); });
}

void MainWindow::SuccessCountsChanged(int total, int current) {
  Show([this, total, current] {
    SetCaption(kTotalCountLabel, TotalCountText(total));
    SetCaption(kCurrentCountLabel, CurrentCountText(current));
  });
}

void MainWindow::ErrorCountChanged(int errors) {
  Show([this, errors] { SetCaption(kErrorCountLabel, ErrorCountText(errors)); });
}

void MainWindow::HeldCountChanged(int held) {
  Show([this, held] {
    SetCaption(kHeldCountLabel, HeldCountText(held));
    if (QWidget* held = Control(kHeldCountLabel)) held->show();
  });
}

void MainWindow::RowAdded(bot::RowId row, const bot::LogRow& content) {
  Show([this, row, content] {
    const int handle = AddLogRow(content.address, RowContent(content), RowStatus(content));
    if (content.outcome == bot::RowOutcome::kPending) pendingRows_.insert(row, handle);
  });
}

void MainWindow::RowFinished(bot::RowId row, bot::RowOutcome outcome, const std::string& words) {
  Show([this, row, outcome, words] {
    const auto it = pendingRows_.find(row);
    if (it == pendingRows_.end()) return;
    SetLogCell(it.value(), 4, RowStatus(outcome, words));
    pendingRows_.erase(it);
  });
}

void MainWindow::AccountReading() {
  Show([this] {
    SetCaption(kMoneyLabel, "金钱：");
    SetCaption(kPointsLabel, "积分：");
  });
}

void MainWindow::AccountRead(const forum::AccountPanel& panel) {
  Show([this, panel] {
    SetCaption(kNameLabel, "账号：" + (panel.signedOut ? std::string("未登录") : panel.name));
    SetCaption(kMoneyLabel, "金钱：" + panel.money);
    SetCaption(kPointsLabel, "积分：" + panel.points);
    SetCaption(kNextLevelLabel, panel.toNextLevelUnknown ? std::string("升级还需：论坛未提供")
                                                         : "升级还需：" + panel.toNextLevel + " 积分");
    SetCaption(kLevelLabel, "等级：" + panel.level);
  });
}

void MainWindow::Notify(const bot::Message& message) {
  const bool plainly = message.notice == bot::Notice::kForumPace;
  Show([this, plainly, text = NoticeText(message)] {
    ShowNotice(NoticeTitle(), text);
    // Told once and plainly, tray or not; the bot goes on while the box is open.
    if (plainly) ShowMessageLater(NoticeTitle(), text);
  });
}

void MainWindow::ShowMessageLater(std::string_view title, std::string_view text) {
  const QString t = FromUtf8(title);
  const QString m = FromUtf8(text);
  if (seams_.showMessage) {
    seams_.showMessage(t, m);
    return;
  }
  auto* box = new QMessageBox(QMessageBox::NoIcon, t, m, QMessageBox::Ok, this);
  box->setTextFormat(Qt::PlainText);
  box->setObjectName(ControlName(kMessageBox));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->show();
}

void MainWindow::ShowMessage(const bot::Message& message) { ShowMessage(NoticeTitle(), NoticeText(message)); }

}  // namespace vantrel::ui
