#pragma once

#include <QPlainTextEdit>

#include <memory>
#include <string>
#include <string_view>

namespace vantrel::ui {

// A multi-line edit box holding the system's text: UTF-8 with "\r\n" between
// lines. Return inserts a line break; a bare "\n" or "\r" that arrives through
// SetSystemText or AppendSystemText stays a visible mark inside its line.
class SystemTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit SystemTextEdit(QWidget* parent = nullptr);

  std::string SystemText() const { return *SharedText(); }
  // The same text, shared until the content changes: reading it again, or
  // publishing it with the settings, converts and copies nothing.
  std::shared_ptr<const std::string> SharedText() const;
  void SetSystemText(std::string_view utf8);     // contentChanged exactly once
  void AppendSystemText(std::string_view utf8);  // at the end, nothing added around it

  // Lines of the content as the line list counts them, without reading the text.
  int LineCount() const;

 signals:
  void contentChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  bool quiet_ = false;
  // The last text read, kept until the content changes: a long list is costly to convert.
  mutable std::shared_ptr<const std::string> cached_;
};

}  // namespace vantrel::ui
