#pragma once

#include <string>

namespace vantrel::files {

// Which forum a run works, and whether the built-in thread list goes with
// it. In use is the address given for the run (--forum-base), else the one
// the user keeps (更多设置, settings.ini), else the build's; any may be
// empty. Addresses are as the forum layer normalises them.
struct ForumChoice {
  std::string run;
  std::string kept;
  std::string build;

  std::string Base() const;  // empty: none yet
  // The built-in list belongs to the build's forum, and to one given for
  // the run (the tests and the run command use it); a forum the user set
  // gets its list from an import or from its boards.
  bool OffersBuiltinList() const;
};

}  // namespace vantrel::files
