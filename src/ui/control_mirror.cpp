/*
 * Keeps copies of control values in tables keyed by object name, so that a reader takes a mutex
 * and never touches a widget. Line edits and check boxes are stored when Watch runs and again at
 * each change signal. A system text edit is only invalidated by its signal, and its text enters
 * through KeepText.
 */
#include "ui/control_mirror.h"

#include "ui/cp936.h"
#include "ui/system_text_edit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>

namespace vantrel::ui {

void ControlMirror::Watch(QWidget* root) {
  for (QCheckBox* box : root->findChildren<QCheckBox*>()) {
    const QString name = box->objectName();
    if (name.isEmpty()) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      checks_.insert(name, box->isChecked());
    }
    // The lambdas hold `this` and have no context object, so Stop must run before the mirror is
    // destroyed.
    connections_ << QObject::connect(box, &QCheckBox::toggled, [this, name](bool on) {
      std::lock_guard<std::mutex> lock(mutex_);
      checks_.insert(name, on);
    });
  }
  for (QLineEdit* line : root->findChildren<QLineEdit*>()) {
    const QString name = line->objectName();
    if (name.isEmpty()) continue;
    KeepText(name, ToCp936(line->text()));
    connections_ << QObject::connect(line, &QLineEdit::textChanged,
                                     [this, name](const QString& text) { KeepText(name, ToCp936(text)); });
  }
  for (SystemTextEdit* edit : root->findChildren<SystemTextEdit*>()) {
    const QString name = edit->objectName();
    if (name.isEmpty()) continue;
    connections_ << QObject::connect(edit, &QPlainTextEdit::textChanged, [this, name] {
      std::lock_guard<std::mutex> lock(mutex_);
      // With the entry gone, Text returns nullopt until KeepText stores the box's text again.
      texts_.remove(name);
    });
  }
}

void ControlMirror::Stop() {
  for (const QMetaObject::Connection& c : connections_) QObject::disconnect(c);
  connections_.clear();
}

std::optional<std::string> ControlMirror::Text(const QString& name) const {
  std::shared_ptr<const std::string> held;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only the pointer is taken under the lock; the string is copied after it, so a long text does
    // not hold up the other threads.
    held = texts_.value(name);
  }
  if (!held) return std::nullopt;
  return *held;
}

std::optional<bool> ControlMirror::Checked(const QString& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = checks_.constFind(name);
  if (it == checks_.constEnd()) return std::nullopt;
  return it.value();
}

void ControlMirror::KeepText(const QString& name, const std::string& text) {
  auto held = std::make_shared<const std::string>(text);
  std::lock_guard<std::mutex> lock(mutex_);
  texts_.insert(name, std::move(held));
}

}  // namespace vantrel::ui
