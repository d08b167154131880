#pragma once

#include <QString>

#include <optional>

namespace vantrel::cli {

struct RunOptions {
  std::optional<QString> forumBase;  // --forum-base
  int replies = 0;                   // --replies: end after so many accepted replies; 0: no such end
  int minutes = 0;                   // --minutes: end after so long; 0: no such end
  bool quiet = false;
};

// `vantrel-cli run`: works the forum as the window's 启动 does, on the
// window's kept files and sign-in, until the run ends as asked or the forum,
// the list or the texts end it. Returns the exit code.
int RunForum(const RunOptions& options);

}  // namespace vantrel::cli
