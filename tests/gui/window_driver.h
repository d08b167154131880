#pragma once

// The window's controls by their layout names, as a user or a tool finds
// them: texts in UTF-8, edit boxes with "\r\n" between lines. Each operation
// runs on the window's thread and is done when it returns, from any thread.
// In the test's own process it clicks and types through the widgets; the real
// program, started as its own process, is driven from outside (ProgramWindow).
#include "ui/bot_view.h"
#include "ui/box_text.h"
#include "ui/browser_pane.h"
#include "ui/control_name.h"
#include "ui/controls.h"
#include "ui/handover.h"
#include "ui/log_panel.h"
#include "ui/main_window.h"
#include "ui/memory_trim.h"
#include "ui/message_boxes.h"
#include "ui/settings_panel.h"
#include "ui/system_text_edit.h"
#include "ui/thread_list_panel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <string_view>

class WindowDriver {
 public:
  explicit WindowDriver(vantrel::ui::MainWindow& window) : w_(window) {}

  // The control named so, as its own type; null when there is none of that type.
  template <typename T = QWidget>
  T* Control(std::string_view name) {
    T* out = nullptr;
    Run([&] { out = qobject_cast<T*>(Find(name)); });
    return out;
  }
  // A click with the left button on the control, through the widget.
  void Click(std::string_view control) {
    Run([&] {
      if (QWidget* c = Find(control)) QTest::mouseClick(c, Qt::LeftButton);
    });
  }
  // Keys typed into the focused box: what there was selected first, so the text replaces it.
  void Type(std::string_view box, std::string_view text) {
    Run([&] {
      QWidget* c = Find(box);
      if (c == nullptr) return;
      if (auto* line = qobject_cast<QLineEdit*>(c)) line->selectAll();
      QTest::keyClicks(c, vantrel::ui::FromUtf8(text));
    });
  }
  void SetChecked(std::string_view checkBox, bool checked) {
    Run([&] {
      if (auto* c = qobject_cast<QCheckBox*>(Find(checkBox))) c->setChecked(checked);
    });
  }

  // An empty result can mean an empty box, an unknown name or a widget that is neither kind of
  // edit box.
  std::string ReadText(std::string_view box) {
    std::string out;
    Run([&] {
      QWidget* c = Find(box);
      if (auto* edit = qobject_cast<vantrel::ui::SystemTextEdit*>(c)) {
        out = edit->SystemText();
      } else if (auto* line = qobject_cast<QLineEdit*>(c)) {
        out = line->text().toStdString();
      }
    });
    return out;
  }
  void SetText(std::string_view box, std::string_view text) {
    Run([&] {
      QWidget* c = Find(box);
      if (auto* edit = qobject_cast<vantrel::ui::SystemTextEdit*>(c)) {
        edit->SetSystemText(text);
      } else if (auto* line = qobject_cast<QLineEdit*>(c)) {
        line->setText(vantrel::ui::BoxTextFromUtf8(text));
      }
    });
  }
  void AppendText(std::string_view box, std::string_view text) {
    Run([&] {
      // Multi-line edits only: a QLineEdit found under the name is left unchanged, unlike in
      // SetText.
      if (auto* edit = qobject_cast<vantrel::ui::SystemTextEdit*>(Find(box))) edit->AppendSystemText(text);
    });
  }
  // Labels, group boxes, buttons, and the window itself under controls::kWindow.
  void SetCaption(std::string_view control, std::string_view caption) {
    Run([&] {
      QWidget* c = Find(control);
      const QString text = vantrel::ui::FromUtf8(caption);
      // The window is tested first by address; a null result fails this test and every cast after
      // it, so an unknown name changes nothing.
      if (c == &w_) {
        w_.setWindowTitle(text);
      } else if (auto* l = qobject_cast<QLabel*>(c)) {
        l->setText(text);
      } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
        g->setTitle(text);
      } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
        b->setText(text);
      }
    });
  }
  std::string Caption(std::string_view control) {
    std::string out;
    Run([&] {
      QWidget* c = Find(control);
      if (c == &w_) {
        out = w_.windowTitle().toStdString();
      } else if (auto* l = qobject_cast<QLabel*>(c)) {
        out = l->text().toStdString();
      } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
        out = g->title().toStdString();
      } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
        out = b->text().toStdString();
      }
    });
    return out;
  }
  bool IsChecked(std::string_view checkBox) {
    bool out = false;
    Run([&] {
      if (auto* c = qobject_cast<QCheckBox*>(Find(checkBox))) out = c->isChecked();
    });
    return out;
  }
  void SetEnabled(std::string_view control, bool enabled) {
    Run([&] {
      if (QWidget* c = Find(control)) c->setEnabled(enabled);
    });
  }
  bool IsEnabled(std::string_view control) {
    bool out = false;
    Run([&] {
      // Qt reports a widget as disabled while an ancestor is disabled, so this can be false even
      // after SetEnabled(control, true).
      if (QWidget* c = Find(control)) out = c->isEnabled();
    });
    return out;
  }
  // A timer's period while it runs, else 0.
  int TimerPeriod(std::string_view timer) {
    int out = 0;
    Run([&] {
      // A QTimer is not a QWidget, so Find cannot return it and the window's children are searched
      // directly.
      const QTimer* t = w_.findChild<QTimer*>(vantrel::ui::ControlName(timer));
      // A stopped QTimer keeps its interval, hence the isActive check.
      out = (t != nullptr && t->isActive()) ? t->interval() : 0;
    });
    return out;
  }
  // The same period changes nothing; another above 0 starts the count
  // afresh; 0 or less stops the timer.
  void SetTimerPeriod(std::string_view timer, int ms) {
    Run([&] {
      QTimer* t = w_.findChild<QTimer*>(vantrel::ui::ControlName(timer));
      if (t == nullptr) return;
      if (ms <= 0) {
        t->stop();
      } else if (!(t->isActive() && t->interval() == ms)) {
        t->start(ms);
      }
    });
  }
  // The log's rows, as the bot's view writes them.
  int AddLogRow(std::string_view address, std::string_view content, std::string_view status) {
    int handle = -1;
    Run([&] { handle = w_.logPanel().AddRow(address, content, status); });
    return handle;
  }
  void SetLogCell(int row, int column, std::string_view text) {
    Run([&] { w_.logPanel().SetCell(row, column, text); });
  }
  // Calls the message boxes object directly on the caller's thread instead of going through Run.
  void ShowMessage(std::string_view title, std::string_view text) { w_.messages().Show(title, text); }

 private:
  void Run(const std::function<void()>& f) { vantrel::ui::RunOnThreadOf(&w_, f); }
  QWidget* Find(std::string_view name) {
    const QString key = vantrel::ui::ControlName(name);
    // findChild searches descendants and never returns the window itself, so the window's own name
    // is compared first.
    if (key == w_.objectName()) return &w_;
    return w_.findChild<QWidget*>(key);
  }

  vantrel::ui::MainWindow& w_;
};

inline WindowDriver Drive(vantrel::ui::MainWindow& w) { return WindowDriver(w); }
// The pointer is dereferenced at once, so it must not be null; the same holds for the unique_ptr
// overload, which leaves ownership with the caller.
inline WindowDriver Drive(vantrel::ui::MainWindow* w) { return WindowDriver(*w); }
inline WindowDriver Drive(const std::unique_ptr<vantrel::ui::MainWindow>& w) { return WindowDriver(*w); }

namespace vantrel::testing {

// The real program as a user starts it, a process of its own, driven through
// the X display: real pointer clicks at a control's place in the layout's
// table and real keys. Whatever way a test ends, the program ends with it:
// asked first, then killed.
class ProgramWindow {
 public:
  // Forwarded: what it prints goes to the test's own output. Heard: out and
  // error gather in said(), for the test to read.
  enum class Output { Forwarded, Heard };
  ProgramWindow(const QProcessEnvironment& env, const QStringList& args, Output output = Output::Forwarded);
  ~ProgramWindow();
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // True once the program started.
  bool Start();
  // True once its main window shows on the display; the window is kept for the calls below.
  bool FindWindow();
  quint32 Window() const { return window_; }
  // True while any main window of the program exists on the display, shown or not.
  static bool HasWindow();
  // A real click on the control of the shown window: 1 left, 3 right.
  void Click(controls::Name control, int button = 1);
  // Keys as xdotool names them ("Escape", "ctrl+End"), and text typed key by key.
  void Key(const QString& keys);
  void Type(const QString& text);
  // The window manager's close button; true once the display took it.
  bool Close();

  QProcess& process() { return program_; }
  // What the program printed so far, when heard; the rest is taken in once it has ended.
  QByteArray& said();

 private:
  QProcess program_;
  QStringList args_;
  QByteArray said_;
  quint32 window_ = 0;
};

}  // namespace vantrel::testing
