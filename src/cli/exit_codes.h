#pragma once

namespace vantrel::cli {

// How a console run ends, for a cron job or the scheduler to tell apart.
enum ExitCode : int {
  kDone = 0,          // the run ended as asked (its replies, its minutes, a signal, the day's cap)
  kFailed = 1,        // the program itself failed (what it could not do is said)
  kBadSetting = 2,    // a bad command line, setting or file
  kNotSignedIn = 3,   // no kept sign-in, or the forum says nobody is signed in
  kForumStopped = 4,  // the forum stopped the run: a ban, a captcha or question, the form hash refused
  kNothingToDo = 5,   // no thread or no text to reply with, where the window would wait for the user
  kFilesHeld = 6,     // the window (or another console run) holds the kept files
};

}  // namespace vantrel::cli
