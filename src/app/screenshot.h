#pragma once

#include <QString>

namespace vantrel::ui {
class MainWindow;
}

namespace vantrel::app {

// Saves a picture of the window to `file` as PNG once, when both the thread
// list is loaded and the forum page shown; the run goes on. The file appears
// whole (written aside, then renamed).
void SaveScreenshotWhenShown(ui::MainWindow& window, const QString& file);

}  // namespace vantrel::app
