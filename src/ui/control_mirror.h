#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QWidget;

namespace vantrel::ui {

// What the edit boxes and check boxes of a window hold, readable from any
// thread without a round trip to the window's thread. The window's thread
// keeps it current from the controls' change signals. A long box's text is
// dropped when it changes and kept again when it is next read on the
// window's thread, so typing into it costs no conversion.
class ControlMirror {
 public:
  // Follows every named line edit, system text edit and check box under root.
  void Watch(QWidget* root);
  // Stops following; the controls may then go.
  void Stop();

  std::optional<std::string> Text(const QString& name) const;
  std::optional<bool> Checked(const QString& name) const;
  // On the window's thread: the text just read from a box.
  void KeepText(const QString& name, const std::string& text);

 private:
  mutable std::mutex mutex_;
  QHash<QString, std::shared_ptr<const std::string>> texts_;
  QHash<QString, bool> checks_;
  QList<QMetaObject::Connection> connections_;
};

}  // namespace vantrel::ui
