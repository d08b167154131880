// What a change of the thread-address box costs on the window's thread with
// the built-in list in it (10,234 lines, 777,782 bytes with a 20-character
// base): a keystroke-sized edit with its content-changed handler, the handler
// alone, the line count on bytes and on the box's document, beside a plain
// memchr/std::count scan of the same bytes. Also what a worker pays to read
// the whole box and what it costs to set the whole list.
#include "net/lines.h"
#include "ui/control_name.h"
#include "files/thread_list.h"
#include "ui/main_window.h"
#include "ui/system_text_edit.h"
#include "window_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

using vantrel::ui::ControlName;
using vantrel::ui::MainWindow;
namespace controls = vantrel::controls;
using namespace vantrel::controls;
using vantrel::ui::SystemTextEdit;

namespace {

constexpr char kBase[] = "http://bbs.test.cn12";  // 20 characters
constexpr std::string_view kThreadBox = kThreadListBox;

const std::string& List() {
  static const std::string list = vantrel::files::BuiltinThreadList(kBase);
  return list;
}

// One window for all runs, built after the application exists; its timers
// are stopped so that nothing (the start-up load, trimming) runs between
// iterations.
struct Fixture {
  std::unique_ptr<MainWindow> window;
  SystemTextEdit* box = nullptr;
};

Fixture& F() {
  static Fixture f;
  return f;
}

MainWindow& Window() { return *F().window; }
SystemTextEdit& Box() { return *F().box; }

// The box holds the built-in list and nothing else, with the caret at its end.
void Reset() {
  Drive(Window()).SetText(kThreadBox, List());
  Box().moveCursor(QTextCursor::End);
}

void Bytes(benchmark::State& state, std::size_t n) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

// --- The baseline: one pass over the bytes. ---

void BM_MemchrCount(benchmark::State& state) {
  const std::string& s = List();
  for (auto _ : state) {
    std::size_t n = 0;
    const char* p = s.data();
    const char* end = p + s.size();
    while (p < end) {
      const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
      if (hit == nullptr) break;
      ++n;
      p = static_cast<const char*>(hit) + 1;
    }
    benchmark::DoNotOptimize(n);
  }
  Bytes(state, s.size());
}

void BM_StdCount(benchmark::State& state) {
  const std::string& s = List();
  for (auto _ : state) benchmark::DoNotOptimize(std::count(s.begin(), s.end(), '\n'));
  Bytes(state, s.size());
}

// --- The line count alone. ---

void BM_NetLineCount(benchmark::State& state) {
  const std::string& s = List();
  std::size_t lines = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lines = vantrel::net::LineCount(s));
  if (lines != 10234) state.SkipWithError("net::LineCount did not give 10234");
  Bytes(state, s.size());
}

// The split a reply cycle makes of the same text.
void BM_NetLineList(benchmark::State& state) {
  const std::string& s = List();
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::net::LineList(s));
  Bytes(state, s.size());
}

void BM_BoxLineCount(benchmark::State& state) {
  Reset();
  int lines = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lines = Box().LineCount());
  if (lines != 10234) state.SkipWithError("SystemTextEdit::LineCount did not give 10234");
}

// --- The handler per content change. ---

void BM_ShowThreadCount(benchmark::State& state) {
  Reset();
  for (auto _ : state) Window().threadList().ShowCount();
  const auto* group = Window().findChild<QGroupBox*>(ControlName(kThreadGroup));
  if (group == nullptr || group->title() != QStringLiteral("帖子号[10234 个]"))
    state.SkipWithError("the caption is not 帖子号[10234 个]");
}

// The count as a handler that reads the box's text and splits it would make it.
void BM_ReadAndCountLines(benchmark::State& state) {
  Reset();
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::net::LineCount(Drive(Window()).ReadText(kThreadBox)));
  Bytes(state, List().size());
}

// One character typed at the end through the box's cursor and taken away
// again: two content changes per iteration, each with its handler.
void BM_CursorEditAtEnd(benchmark::State& state) {
  Reset();
  for (auto _ : state) {
    QTextCursor c = Box().textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("x"));
    c.deletePreviousChar();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
  if (Drive(Window()).ReadText(kThreadBox) != List()) state.SkipWithError("the box does not hold the list any more");
}

// The same edit as key presses (a letter, then Backspace) on the focused box.
void BM_KeystrokeAtEnd(benchmark::State& state) {
  Reset();
  Box().setFocus();
  for (auto _ : state) {
    QTest::keyClick(&Box(), Qt::Key_A);
    QTest::keyClick(&Box(), Qt::Key_Backspace);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
  if (Drive(Window()).ReadText(kThreadBox) != List()) state.SkipWithError("the box does not hold the list any more");
}

// The same cursor edit with the handler disconnected: what the edit costs
// without the count.
void BM_CursorEditAtEnd_NoHandler(benchmark::State& state) {
  Reset();
  QObject::disconnect(&Box(), &SystemTextEdit::contentChanged, &Window().threadList(),
                      &vantrel::ui::ThreadListPanel::ShowCount);
  for (auto _ : state) {
    QTextCursor c = Box().textCursor();
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("x"));
    c.deletePreviousChar();
  }
  QObject::connect(&Box(), &SystemTextEdit::contentChanged, &Window().threadList(),
                   &vantrel::ui::ThreadListPanel::ShowCount);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);
}

// --- What workers pay. ---

// On the window's thread (the direct path): toPlainText and the conversion to
// code page 936 with "\r\n" line breaks.
void BM_ReadText(benchmark::State& state) {
  Reset();
  std::string text;
  for (auto _ : state) benchmark::DoNotOptimize(text = Drive(Window()).ReadText(kThreadBox));
  if (text != List()) state.SkipWithError("ReadText did not give the list back");
  Bytes(state, List().size());
}

// The whole list set into the box (one content change, with its handler).
void BM_SetTextWholeList(benchmark::State& state) {
  for (auto _ : state) Drive(Window()).SetText(kThreadBox, List());
  Bytes(state, List().size());
}

// ReadText called by a worker thread: the call crosses to the window's
// thread, which runs it while the worker waits. The window's thread spins its
// event loop here, as it would while idle.
void BM_ReadTextFromWorker(benchmark::State& state) {
  Reset();
  std::mutex m;
  std::condition_variable cv;
  int asked = 0;
  std::atomic<int> answered{0};
  bool stop = false;
  std::size_t lastSize = 0;
  std::thread worker([&] {
    int seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return stop || asked > seen; });
        if (stop) return;
        seen = asked;
      }
      lastSize = Drive(Window()).ReadText(kThreadBox).size();
      answered.store(seen);
    }
  });
  int n = 0;
  for (auto _ : state) {
    {
      std::lock_guard<std::mutex> lock(m);
      asked = ++n;
    }
    cv.notify_one();
    while (answered.load() != n) QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  {
    std::lock_guard<std::mutex> lock(m);
    stop = true;
  }
  cv.notify_one();
  worker.join();
  if (lastSize != List().size()) state.SkipWithError("the worker did not read the whole list");
  Bytes(state, List().size());
}

// A reply's log row as a worker adds it (one call with its cells), then the
// window's layout and paint of it, with `range(0)` rows already in the log.
// At the limit each new row drops the oldest, as in a program that has run
// for days.
// With a second argument of 1 the log is scrolled to its middle, away from
// the oldest rows, as a user reading back leaves it.
void BM_AddLogRow(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const bool scrolled = state.range(1) != 0;
  auto fill = [&] {
    Window().logPanel().Clear();
    for (int i = 0; i < rows; ++i) Drive(Window()).AddLogRow("http://bbs.test.cn12/t", "content", "ok");
    QCoreApplication::processEvents();
    if (scrolled) {
      QScrollBar* bar = Window().findChild<QAbstractItemView*>(ControlName(kLog))->verticalScrollBar();
      bar->setValue(bar->maximum() / 2);
      QCoreApplication::processEvents();
    }
  };
  fill();
  const std::string address = std::string(kBase) + "/forum.php?mod=viewthread&tid=2295529";
  const std::string text = "这是一条回复内容";
  const std::string status = "回帖+支持成功";
  int added = 0;
  for (auto _ : state) {
    Drive(Window()).AddLogRow(address, text, status);
    QCoreApplication::processEvents();
    // Below the limit the log would grow: it is put back now and then, untimed.
    if (rows < vantrel::ui::LogPanel::kRowLimit && ++added == 100) {
      state.PauseTiming();
      fill();
      added = 0;
      state.ResumeTiming();
    }
  }
}

}  // namespace

BENCHMARK(BM_MemchrCount);
BENCHMARK(BM_StdCount);
BENCHMARK(BM_NetLineCount);
BENCHMARK(BM_NetLineList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoxLineCount);
BENCHMARK(BM_ShowThreadCount);
BENCHMARK(BM_ReadAndCountLines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorEditAtEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeAtEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CursorEditAtEnd_NoHandler)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadTextFromWorker)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetTextWholeList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddLogRow)
    ->Args({0, 0})
    ->Args({1000, 0})
    ->Args({vantrel::ui::LogPanel::kRowLimit, 0})
    ->Args({vantrel::ui::LogPanel::kRowLimit, 1})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // No display is needed; an explicit platform from the caller stands.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  vantrel::ui::Settings settings;
  settings.forumBase = QString::fromLatin1(kBase);
  settings.makerSite = QStringLiteral("http://maker.test.cn");
  settings.withBrowser = false;
  F().window = std::make_unique<MainWindow>(settings);
  Drive(Window()).SetTimerPeriod(kStartupTimer, 0);
  Drive(Window()).SetTimerPeriod(kTrimTimer, 0);
  F().box = Window().findChild<SystemTextEdit*>(QString::fromUtf8(kThreadBox.data(), kThreadBox.size()));
  if (F().box == nullptr) return 1;
  Window().show();
  QCoreApplication::processEvents();
  if (List().size() != 777782) std::fprintf(stderr, "note: the built-in list is %zu bytes\n", List().size());

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  F().window.reset();
  return 0;
}
