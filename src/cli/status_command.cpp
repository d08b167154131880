#include "cli/status_command.h"

#include "bot/texts.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/start.h"
#include "forum/operations.h"

namespace vantrel::cli {

int ShowStatus(const std::optional<QString>& forumBase) {
  const Console console(false);
  Start start;
  if (const std::optional<int> code = ReadStart(console, forumBase, &start)) return *code;
  console.Line("论坛：" + start.forumBase + "/");
  if (const std::optional<int> code = TakeKeptSignIn(console, start.forumBase)) return *code;
  const forum::Result<forum::AccountPanel> read = forum::ReadAccountPanel(start.forumBase);
  if (!read.ok()) {
    console.Error("the forum's credit page could not be read (" + read.why().words + ")");
    return kFailed;
  }
  const forum::AccountPanel& panel = read.value();
  if (panel.signedOut) {
    console.Error("not signed in: the forum's credit page says nobody is signed in");
    console.Error(SignInAdvice());
    return kNotSignedIn;
  }
  for (const std::string& line : bot::AccountTexts(panel)) console.Line(line);
  return kDone;
}

}  // namespace vantrel::cli
