#include "ui/forum_place.h"

#include "forum/forum_address.h"
#include "ui/box_text.h"

namespace vantrel::ui {

namespace {

std::string KeyOf(const QString& base) { return forum::ForumKeyOfBase(ToUtf8(base)); }

}  // namespace

ForumPlace::ForumPlace(QString buildBase, QString runBase, QObject* parent)
    : QObject(parent), buildBase_(std::move(buildBase)), runBase_(std::move(runBase)) {}

QString ForumPlace::Base() const {
  if (!runBase_.isEmpty()) return runBase_;
  return keptBase_.isEmpty() ? buildBase_ : keptBase_;
}

bool ForumPlace::OffersBuiltinList() const {
  if (!runBase_.isEmpty()) return true;
  if (Base().isEmpty()) return false;
  return keptBase_.isEmpty() || (!buildBase_.isEmpty() && KeyOf(keptBase_) == KeyOf(buildBase_));
}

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
