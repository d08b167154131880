#include "files/forum_choice.h"

#include "forum/forum_address.h"

namespace vantrel::files {

std::string ForumChoice::Base() const {
  if (!run.empty()) return run;
  return kept.empty() ? build : kept;
}

bool ForumChoice::OffersBuiltinList() const {
  if (!run.empty()) return true;
  if (Base().empty()) return false;
  return kept.empty() || (!build.empty() && forum::ForumKeyOfBase(kept) == forum::ForumKeyOfBase(build));
}

}  // namespace vantrel::files
