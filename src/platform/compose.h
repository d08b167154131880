#pragma once

// Canonical composition (Unicode NFC), the operating system's part of it: on
// Windows NormalizeString, elsewhere ICU's Normalizer2.

#include <string>
#include <string_view>

namespace vantrel::platform {

// The text composed (NFC): a base character and the combining marks after it
// joined into the precomposed character where one exists, marks in canonical
// order. An unpaired surrogate stays as it is, and the text around it is
// composed on its own.
std::u16string ComposedNfc(std::u16string_view text);

}  // namespace vantrel::platform
