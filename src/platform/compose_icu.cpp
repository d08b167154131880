#include "platform/compose.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace vantrel::platform {

std::u16string ComposedNfc(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  static const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  if (nfc == nullptr) return std::u16string(text);
  // Read-only alias of the text: nothing is copied when it is already composed, as most text is.
  const icu::UnicodeString us(false, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()));
  const int32_t done = nfc->spanQuickCheckYes(us, status);
  if (U_FAILURE(status) || done == us.length()) return std::u16string(text);
  const icu::UnicodeString normalized = nfc->normalize(us, status);
  if (U_FAILURE(status)) return std::u16string(text);
  return std::u16string(reinterpret_cast<const char16_t*>(normalized.getBuffer()),
                        static_cast<std::size_t>(normalized.length()));
}

}  // namespace vantrel::platform
