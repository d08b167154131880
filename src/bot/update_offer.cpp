/*
 * Compares versions for equality only, so "0.9" prompts just as "1.1" does; the address opens
 * first because EndProgram ends everything.
 */
#include "bot/update_offer.h"

#include "net/text.h"

namespace vantrel::bot {

using net::Cp;

void OfferUpdate(WindowPort& window, std::string_view makerSite, std::string_view publishedVersion) {
  if (publishedVersion.empty() || publishedVersion == kVersion) return;
  if (window.AskYesNo(Cp("信息："), Cp("发现新版本,是否去官方下载？"))) {
    window.OpenAddress(std::string(makerSite) + "/");
    window.EndProgram(0);
  }
}

}  // namespace vantrel::bot
