#include "cli/start.h"

#include "cli/exit_codes.h"
#include "files/forum_choice.h"
#include "files/kept_sign_in.h"
#include "files/paths.h"
#include "forum/forum_address.h"
#include "net/browser_cookies.h"
#include "net/cookie_store.h"
#include "net/url.h"

#include <QFileInfo>

#include <ctime>

namespace vantrel::cli {

std::string SignInAdvice() {
  return "Start Vantrel, sign in to the forum in its browser with 自动登录 ticked, and close it; then run vantrel-cli "
         "again.";
}

std::optional<int> ReadStart(const Console& console, const std::optional<QString>& runBase, Start* start) {
  files::ForumChoice choice;
  choice.build = VANTREL_DEFAULT_FORUM_BASE;
  if (!choice.build.empty()) {
    const std::optional<forum::ForumAddress> build = forum::ParseForumAddress(choice.build);
    choice.build = build ? build->Base() : std::string();
  }
  if (runBase) {
    std::string why;
    const std::optional<forum::ForumAddress> address = forum::ParseForumAddress(runBase->toStdString(), &why);
    if (!address) {
      console.Error("--forum-base " + runBase->toStdString() + ": " + why);
      return kBadSetting;
    }
    choice.run = address->Base();
  }
  start->kept = files::ReadKeptStart(files::Paths::ConfigFolder());
  // What the window would take over quietly, a run nobody watches does not:
  // it would post with values the user never set.
  if (start->kept.damaged ||
      (!start->kept.values && QFileInfo::exists(files::SettingsFile(files::Paths::ConfigFolder())))) {
    for (const QString& line : start->kept.said) console.Error(line.toStdString());
    console.Error("open Vantrel once: it puts the first-start values in place of what cannot be read");
    return kBadSetting;
  }
  // A value that is missing or unusable takes its first-start value, as in the window; but a forum address
  // that is none is not replaced by the build's, which is not the forum the user meant.
  for (const QString& line : start->kept.said)
    if (QFileInfo::exists(files::SettingsFile(files::Paths::ConfigFolder()))) console.Error(line.toStdString());
  choice.kept = start->kept.forumBase;
  if (start->kept.values && !start->kept.values->forumAddress.isEmpty() && choice.kept.empty() && choice.run.empty()) {
    console.Error(
        "论坛地址 (forum/address) in settings.ini is no forum address: set it in Vantrel's 更多设置, or "
        "give --forum-base URL");
    return kBadSetting;
  }
  start->forumBase = choice.Base();
  start->offersBuiltinList = choice.OffersBuiltinList();
  if (start->forumBase.empty()) {
    console.Error("no forum address: set 论坛地址 in Vantrel's 更多设置, or give --forum-base URL");
    return kBadSetting;
  }
  return std::nullopt;
}

std::optional<int> TakeKeptSignIn(const Console& console, const std::string& forumBase) {
  const QString file = files::Paths::BrowserCookieFile();
  const std::string host = net::UrlHost(forumBase, false);
  const net::KeptCookies kept = net::ReadBrowserCookies(files::Paths::Utf8(file), std::time(nullptr));
  const files::KeptSignIn signIn = files::ForumSignIn(kept, host);
  using State = files::KeptSignIn::State;
  std::string why;
  switch (signIn.state) {
    case State::kUsable:
      for (const net::Cookie& c : signIn.cookies) net::CookieStore::Instance().Set(c);
      return std::nullopt;
    case State::kNoneKept:
      why = QFileInfo::exists(file)
                ? "no sign-in kept for " + host + ": the browser's profile holds no cookie of the forum"
                : "no sign-in kept: there is no browser profile in " + files::Paths::BrowserFolder().toStdString();
      break;
    case State::kExpired:
      why = "the sign-in kept for " + host + " has expired (" + std::to_string(signIn.expired) +
            " of the forum's cookies are past their expiry)";
      break;
    case State::kEncrypted:
      why = "the browser keeps the sign-in for " + host + " encrypted (" + std::to_string(signIn.encrypted) +
            " cookies), where the console program cannot read it";
      break;
    case State::kUnreadable:
      why = "the browser's kept cookies cannot be read (" + signIn.error + ")";
      break;
  }
  console.Error("not signed in: " + why);
  console.Error(SignInAdvice());
  return kNotSignedIn;
}

}  // namespace vantrel::cli
