#include "ui/forum_place.h"

#include "files/forum_choice.h"
#include "forum/forum_address.h"
#include "ui/box_text.h"

namespace vantrel::ui {

namespace {

files::ForumChoice ChoiceOf(const QString& run, const QString& kept, const QString& build) {
  return {ToUtf8(run), ToUtf8(kept), ToUtf8(build)};
}

}  // namespace

ForumPlace::ForumPlace(QString buildBase, QString runBase, QObject* parent)
    : QObject(parent), buildBase_(std::move(buildBase)), runBase_(std::move(runBase)) {}

QString ForumPlace::Base() const { return FromUtf8(ChoiceOf(runBase_, keptBase_, buildBase_).Base()); }

bool ForumPlace::OffersBuiltinList() const { return ChoiceOf(runBase_, keptBase_, buildBase_).OffersBuiltinList(); }

void ForumPlace::SetKept(QString base) {
  if (base == keptBase_) return;
  const QString before = Base();
  keptBase_ = std::move(base);
  emit keptChanged();
  if (Base() != before) emit changed(Base());
}

QString NormalForumBase(const QString& text, QString* why) {
  std::string reason;
  const std::optional<forum::ForumAddress> address = forum::ParseForumAddress(ToUtf8(text), &reason);
  if (!address) {
    if (why != nullptr) *why = FromUtf8(reason);
    return {};
  }
  return FromUtf8(address->Base());
}

}  // namespace vantrel::ui
