#include "ui/main_window.h"

#include "bot/activity_log.h"
#include "bot/default_replies.h"
#include "bot/state.h"
#include "bot/thread_list.h"
#include "bot/workers.h"
#include "net/text.h"
#include "ui/cp936.h"
#include "ui/system_text_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWebEngineView>

#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>

// Resources of a static library are registered by hand.
static void InitResources() { Q_INIT_RESOURCE(vantrel); }

namespace vantrel::ui {
namespace {

QString Name(std::string_view name) { return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())); }

struct Range {
  int lower;
  int upper;
};

const QHash<QString, Range>& AdjusterRanges() {
  static const QHash<QString, Range> ranges = {
      {QStringLiteral("编辑框1"), {20, 300}},
      {QStringLiteral("编辑框6"), {30, 100}},
      {QStringLiteral("编辑框3"), {0, 100}},
      {QStringLiteral("编辑框4"), {0, 400}},
  };
  return ranges;
}

// Writes the file whole, created or truncated, holding an exclusive lock while writing.
void WriteFileExclusive(const QString& path, const std::string& bytes) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (::flock(fd, LOCK_EX) == 0) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::flock(fd, LOCK_UN);
  }
  ::close(fd);
}

std::string ReadFileWhole(const QString& path) {
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

MainWindow::MainWindow(Settings settings, QWidget* parent) : QWidget(parent), settings_(std::move(settings)) {
  setObjectName(QStringLiteral("窗口"));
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
  seams_.quit = [] { QApplication::quit(); };
  BuildControls();
  BuildMenus();
  BuildTimers();

  tray_ = new QSystemTrayIcon(windowIcon(), this);
  tray_->setToolTip(QStringLiteral("Vantrel"));
  connect(tray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason r) { TrayActivated(static_cast<int>(r)); });
  trayWatch_ = new QTimer(this);
  trayWatch_->setInterval(1000);
  connect(trayWatch_, &QTimer::timeout, this, &MainWindow::WatchForTray);

  SetClickHandler(QStringLiteral("按钮3"), [this] { bot::StartWorker([this] { ImportThreadList(); }); });
  SetClickHandler(QStringLiteral("按钮4"), [this] { SetText("编辑框5", ""); });
  SetTimerHandler(QStringLiteral("时钟_启动"), [this] {
    bot::StartWorker([this] { LoadBuiltinThreadList(); });
    SetTimerPeriod("时钟_启动", 0);
  });
  SetTimerHandler(QStringLiteral("时钟2"), [this] { TrimWorkingSet(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildControls() {
  auto group = [this](QWidget* parent, const char* name, const char* caption, QRect place) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromUtf8(name));
    box->setAlignment(Qt::AlignHCenter);
    box->setGeometry(place);
    return box;
  };
  auto label = [](QWidget* parent, const char* name, const QString& caption, QRect place) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(place);
    return l;
  };
  auto check = [](QWidget* parent, const char* name, const char* caption, QRect place, bool checked) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromUtf8(name));
    c->setGeometry(place);
    c->setChecked(checked);
    return c;
  };
  auto button = [this](QWidget* parent, const char* name, const char* caption, QRect place) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(place);
    const QString key = b->objectName();
    connect(b, &QPushButton::clicked, this, [this, key] {
      auto it = clickHandlers_.find(key);
      if (it != clickHandlers_.end() && it.value()) it.value()();
    });
    return b;
  };
  QFont numberFont = font();
  numberFont.setPixelSize(13);
  auto number = [this, &numberFont](QWidget* parent, const char* name, const char* text, QRect place) {
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setGeometry(place);
    e->setFont(numberFont);
    // The adjuster: two arrows, 18 pixels wide, as tall as the box, right of it.
    auto* adjuster = new QWidget(parent);
    adjuster->setObjectName(e->objectName() + QStringLiteral("_调节器"));
    adjuster->setGeometry(place.right() + 1, place.top(), 18, place.height());
    const QString key = e->objectName();
    for (bool up : {true, false}) {
      auto* arrow = new QToolButton(adjuster);
      arrow->setObjectName(key + (up ? QStringLiteral("_上") : QStringLiteral("_下")));
      arrow->setArrowType(up ? Qt::UpArrow : Qt::DownArrow);
      arrow->setFocusPolicy(Qt::NoFocus);
      const int half = place.height() / 2;
      arrow->setGeometry(0, up ? 0 : half, 18, up ? half : place.height() - half);
      connect(arrow, &QToolButton::clicked, this, [this, key, up] { Adjust(key, up); });
    }
    return e;
  };

  QGroupBox* g2 = group(this, "分组框2", "论坛信息", {8, 16, 216, 216});
  label(g2, "标签5", QStringLiteral("昵称："), {16, 24, 96, 24});
  label(g2, "标签2", QStringLiteral("等级："), {112, 24, 96, 24});
  label(g2, "标签6", QStringLiteral("金钱："), {16, 56, 72, 24});
  label(g2, "标签7", QStringLiteral("积分："), {112, 56, 72, 24});
  label(g2, "标签19", QStringLiteral("升级还需：0 积分"), {16, 80, 176, 24});
  label(g2, "标签8", QString(31, u'-'), {8, 96, 200, 24});
  label(g2, "标签9", QStringLiteral("当前操作次数：0"), {16, 112, 176, 24});
  label(g2, "标签10", QStringLiteral("总共操作次数：0"), {16, 136, 176, 24});
  label(g2, "标签18", QStringLiteral("错误次数：0"), {16, 160, 176, 24});
  QLabel* wait = label(g2, "标签12", QStringLiteral("等待时间：0"), {16, 184, 176, 24});
  QFont waitFont = wait->font();
  waitFont.setPixelSize(16);
  waitFont.setBold(true);
  wait->setFont(waitFont);

  QGroupBox* g1 = group(this, "分组框1", "设置", {240, 16, 256, 224});
  label(g1, "标签1", QStringLiteral("回复速度："), {8, 24, 56, 24});
  number(g1, "编辑框1", "20", {64, 24, 24, 24});
  label(g1, "标签15", QStringLiteral("秒"), {112, 24, 16, 24});
  label(g1, "标签13", QStringLiteral("取信息："), {128, 24, 48, 24});
  number(g1, "编辑框6", "60", {176, 24, 32, 24});
  label(g1, "标签14", QStringLiteral("秒"), {232, 24, 16, 24});
  label(g1, "标签3", QStringLiteral("操作："), {32, 56, 32, 24});
  number(g1, "编辑框3", "20", {64, 56, 24, 24});
  label(g1, "标签16", QStringLiteral("次"), {112, 56, 16, 24});
  label(g1, "标签4", QStringLiteral("休息："), {139, 54, 32, 24});
  number(g1, "编辑框4", "120", {176, 56, 32, 24});
  label(g1, "标签17", QStringLiteral("秒"), {232, 56, 16, 24});
  label(g1, "标签11", QString(41, u'-'), {3, 88, 240, 16});
  check(g1, "选择框1", "回帖不重复", {16, 104, 80, 24}, false);
  check(g1, "选择框2", "随机回复内容", {128, 104, 96, 24}, true);
  check(g1, "选择框3", "每帖点[支持]", {16, 128, 96, 24}, true);
  check(g1, "选择框4", "每日签到", {128, 128, 88, 24}, true);
  check(g1, "选择框5", "内存优化", {16, 152, 96, 24}, true);
  button(g1, "按钮1", "启动", {24, 184, 80, 32});
  button(g1, "按钮2", "暂停", {128, 184, 80, 32})->setEnabled(false);

  threadGroup_ = group(this, "分组框3", "帖子号[]", {8, 232, 216, 232});
  threadBox_ = new SystemTextEdit(threadGroup_);
  threadBox_->setObjectName(QStringLiteral("编辑框5"));
  threadBox_->setGeometry(8, 24, 200, 176);
  connect(threadBox_, &SystemTextEdit::contentChanged, this, &MainWindow::ShowThreadCount);
  button(threadGroup_, "按钮3", "导入", {16, 208, 88, 24});
  button(threadGroup_, "按钮4", "清空", {120, 208, 88, 24});

  QGroupBox* g4 = group(this, "分组框4", "语言区", {240, 248, 248, 216});
  replyBox_ = new SystemTextEdit(g4);
  replyBox_->setObjectName(QStringLiteral("编辑框7"));
  replyBox_->setGeometry(8, 16, 232, 192);
  replyBox_->SetSystemText(bot::DefaultReplyTexts());

  QGroupBox* g6 = group(this, "分组框6", "Skarvel论坛[登录]", {504, 8, 472, 456});
  if (settings_.withBrowser) {
    browser_ = new QWebEngineView(g6);
    browser_->setObjectName(QStringLiteral("超文本浏览框1"));
    browser_->setGeometry(8, 16, 456, 432);
  }

  log_ = new QTreeWidget(this);
  log_->setObjectName(QStringLiteral("超级列表框1"));
  log_->setGeometry(8, 464, 968, 152);
  log_->setColumnCount(5);
  log_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("时间"), QStringLiteral("地址"), QStringLiteral("内容"),
                         QStringLiteral("状态")});
  const int widths[] = {40, 100, 400, 240, 180};
  for (int i = 0; i < 5; ++i) log_->setColumnWidth(i, widths[i]);
  log_->setRootIsDecorated(false);
  log_->setItemsExpandable(false);
  log_->setUniformRowHeights(true);
  log_->setSelectionMode(QAbstractItemView::SingleSelection);
  log_->setSelectionBehavior(QAbstractItemView::SelectRows);
  log_->setSortingEnabled(false);
  log_->header()->setSectionsClickable(true);
  log_->header()->setStretchLastSection(false);
  log_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(log_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { ShowLogMenu(log_->viewport()->mapToGlobal(pos)); });
}

void MainWindow::BuildMenus() {
  logMenu_ = new QMenu(QStringLiteral("菜单"), this);
  logMenu_->setObjectName(QStringLiteral("菜单"));
  logMenu_->addAction(QStringLiteral("打开回帖地址"), this, [this] { OpenSelectedAddress(); });
  logMenu_->addAction(QStringLiteral("删除"), this, [this] { DeleteSelectedRow(); });
  logMenu_->addAction(QStringLiteral("清空"), this, [this] { ClearLog(); });

  trayMenu_ = new QMenu(QStringLiteral("菜单1"), this);
  trayMenu_->setObjectName(QStringLiteral("菜单1"));
  trayMenu_->addAction(QStringLiteral("打开软件"), this, [this] { RestoreFromTray(); });
  trayMenu_->addAction(QStringLiteral("退出软件"), this, [this] { ExitFromTray(); });
}

void MainWindow::BuildTimers() {
  struct TimerLayout {
    const char* name;
    int period;
    Qt::TimerType type;
  };
  const TimerLayout timers[] = {
      {"时钟_启动", 1000, Qt::CoarseTimer},    {"时钟2", 500, Qt::CoarseTimer},
      {"时钟1", 0, Qt::CoarseTimer},           {"时钟_等待时间倒计时", 0, Qt::PreciseTimer},
      {"时钟_防卡死", 0, Qt::CoarseTimer},     {"时钟_休息", 0, Qt::CoarseTimer},
      {"时钟_取用户信息", 0, Qt::CoarseTimer},
  };
  for (const TimerLayout& s : timers) {
    auto* timer = new QTimer(this);
    const QString name = QString::fromUtf8(s.name);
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

void MainWindow::RunCreationHandler() {
  bot::State().signInState = 0;
  bot::State().drawAttempts = 0;
  if (updateCheck) updateCheck();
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

QWidget* MainWindow::Control(std::string_view name) const {
  const QString key = Name(name);
  if (key == objectName()) return const_cast<MainWindow*>(this);
  return findChild<QWidget*>(key);
}

std::string MainWindow::ReadText(std::string_view box) {
  std::string out;
  OnWindowThread([&] {
    QWidget* w = Control(box);
    if (auto* edit = qobject_cast<SystemTextEdit*>(w)) {
      out = edit->SystemText();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
      out = ToCp936(line->text());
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
      line->setText(BoxTextFromSystem(text));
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
    const QString text = FromCp936(caption);
    if (w == this) {
      setWindowTitle(text);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      l->setText(text);
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      g->setTitle(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      b->setText(text);
    }
  });
}

std::string MainWindow::Caption(std::string_view control) {
  std::string out;
  OnWindowThread([&] {
    QWidget* w = Control(control);
    if (w == this) {
      out = ToCp936(windowTitle());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      out = ToCp936(l->text());
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      out = ToCp936(g->title());
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      out = ToCp936(b->text());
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
    QTimer* t = timers_.value(Name(timer));
    out = (t != nullptr && t->isActive()) ? t->interval() : 0;
  });
  return out;
}

void MainWindow::SetTimerPeriod(std::string_view timer, int ms) {
  OnWindowThread([&] {
    QTimer* t = timers_.value(Name(timer));
    if (t == nullptr) return;
    if (ms <= 0) {
      t->stop();
    } else if (!(t->isActive() && t->interval() == ms)) {
      t->start(ms);
    }
  });
}

int MainWindow::AddLogRow() {
  int index = -1;
  OnWindowThread([&] {
    auto* item = new QTreeWidgetItem();
    log_->addTopLevelItem(item);
    index = log_->indexOfTopLevelItem(item);
    item->setText(0, QString::number(log_->topLevelItemCount()));
    item->setText(1, FromCp936(bot::LogTimeText()));
  });
  return index;
}

void MainWindow::SetLogCell(int row, int column, std::string_view text) {
  OnWindowThread([&] {
    if (row < 0 || row >= log_->topLevelItemCount() || column < 0 || column > 4) return;
    log_->topLevelItem(row)->setText(column, FromCp936(text));
  });
}

void MainWindow::ShowMessage(std::string_view title, std::string_view text) {
  const QString t = FromCp936(title);
  const QString m = FromCp936(text);
  if (QThread::currentThread() == thread()) {
    QMessageBox box(QMessageBox::NoIcon, t, m, QMessageBox::Ok);
    box.exec();
    return;
  }
  // The box belongs to the window's thread and blocks only the caller.
  auto closed = std::make_shared<std::promise<void>>();
  std::future<void> done = closed->get_future();
  QMetaObject::invokeMethod(this, [t, m, closed] {
    auto* box = new QMessageBox(QMessageBox::NoIcon, t, m, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("信息框"));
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
    const QString t = FromCp936(title);
    const QString m = FromCp936(text);
    if (seams_.askYesNo) {
      yes = seams_.askYesNo(t, m);
      return;
    }
    QMessageBox box(QMessageBox::Question, t, m, QMessageBox::Yes | QMessageBox::No);
    box.setObjectName(QStringLiteral("询问框"));
    yes = box.exec() == QMessageBox::Yes;
  });
  return yes;
}

void MainWindow::OpenAddress(std::string_view address) {
  const QString text = FromCp936(address);
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // Only web addresses go to the default browser; a file or program path never does.
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return;
  OnWindowThread([&] {
    if (seams_.openAddress) seams_.openAddress(url.toString());
  });
}

void MainWindow::EndProgram(int exitCode) {
  std::fflush(nullptr);
  if (tray_ != nullptr && QThread::currentThread() == thread()) tray_->hide();
  // Workers end with the process; nothing waits for them.
  ::_exit(exitCode);
}

void MainWindow::LoadBuiltinThreadList() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir().mkpath(folder);
  const QString scratch = folder + QStringLiteral("/tz.txt");
  const QByteArray base = settings_.forumBase.toUtf8();
  WriteFileExclusive(scratch,
                     bot::BuiltinThreadList(std::string_view(base.constData(), static_cast<std::size_t>(base.size()))));
  AppendText("编辑框5", net::TextFromBytes(ReadFileWhole(scratch)));
  emit threadListLoaded();
}

void MainWindow::ImportThreadList() {
  QString path;
  OnWindowThread([&] {
    if (seams_.chooseImportFile) {
      path = seams_.chooseImportFile();
      return;
    }
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("通用对话框1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("文本文件(*.txt)"));
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) path = dialog.selectedFiles().first();
  });
  if (path.isEmpty()) return;
  SetText("编辑框5", net::TextFromBytes(ReadFileWhole(path)));
}

void MainWindow::ShowThreadCount() {
  threadGroup_->setTitle(QStringLiteral("帖子号[%1 个]").arg(threadBox_->LineCount()));
}

void MainWindow::Adjust(const QString& box, bool up) {
  auto* edit = findChild<QLineEdit*>(box);
  if (edit == nullptr || !AdjusterRanges().contains(box)) return;
  const Range range = AdjusterRanges().value(box);
  const int n = net::IntValue(ToCp936(edit->text()));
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

void MainWindow::OpenSelectedAddress() {
  const QList<QTreeWidgetItem*> selected = log_->selectedItems();
  if (selected.isEmpty()) return;
  OpenAddress(ToCp936(selected.first()->text(2)));
}

void MainWindow::DeleteSelectedRow() {
  const QList<QTreeWidgetItem*> selected = log_->selectedItems();
  if (selected.isEmpty()) return;
  delete selected.first();
}

void MainWindow::ClearLog() { log_->clear(); }

void MainWindow::HideToTray() {
  if (!isMinimized()) return;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // Without a tray the window stays minimised on the taskbar; once a tray
    // appears it moves there.
    trayWatch_->start();
    return;
  }
  trayWatch_->stop();
  hide();
  tray_->setIcon(windowIcon());
  tray_->setToolTip(QStringLiteral("Vantrel"));
  tray_->show();
}

void MainWindow::WatchForTray() {
  if (!isMinimized() || isHidden()) {
    trayWatch_->stop();
    return;
  }
  if (QSystemTrayIcon::isSystemTrayAvailable()) HideToTray();
}

void MainWindow::RestoreFromTray() {
  show();
  setWindowState(windowState() & ~Qt::WindowMinimized);
  showNormal();
  CenterOnScreen();
  raise();
  activateWindow();
  tray_->hide();
}

void MainWindow::ExitFromTray() { EndProgram(0); }  // removes the icon, then ends at once

void MainWindow::TrayActivated(int reason) {
  switch (static_cast<QSystemTrayIcon::ActivationReason>(reason)) {
    case QSystemTrayIcon::Trigger:
      RestoreFromTray();
      break;
    case QSystemTrayIcon::Context:
      trayMenu_->popup(QCursor::pos() + QPoint(3, 3));
      break;
    default:
      break;
  }
}

void MainWindow::TrimWorkingSet() {
  if (IsChecked("选择框5") && seams_.trimMemory) seams_.trimMemory();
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
    QTimer::singleShot(0, this, &MainWindow::HideToTray);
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
  tray_->hide();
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

}  // namespace vantrel::ui
