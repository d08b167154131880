/*
 * Passes an address to the openAddress seam only if it parses strictly as http or https with a
 * host; others are dropped silently.
 */
#include "ui/seams.h"

#include "ui/box_text.h"

#include <QUrl>

namespace vantrel::ui {

void OpenWebAddress(const Seams& seams, std::string_view address) {
  const QUrl url(FromUtf8(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return;
  if (seams.openAddress) seams.openAddress(url.toString());
}

}  // namespace vantrel::ui
