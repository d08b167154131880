// Code page 936 through ICU's converter "windows-936-2000", whose table is the
// one Windows uses and whose substitute for what code page 936 lacks is "?".
#include "platform/code_page.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace vantrel::platform {
namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// One converter per thread and per way of treating what code page 936 lacks:
// ICU converters are not thread-safe, and opening one per call costs more than
// converting a short text.
UConverter* Converter(UConverterFromUCallback callback, const void* context) {
  struct Entry {
    ConverterPtr converter;
    bool tried = false;
  };
  thread_local Entry substitute, reference, stop;
  Entry& e = callback == UCNV_FROM_U_CALLBACK_ESCAPE ? reference
             : callback == UCNV_FROM_U_CALLBACK_STOP ? stop
                                                     : substitute;
  if (!e.tried) {
    e.tried = true;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr c(ucnv_open("windows-936-2000", &status));
    if (U_SUCCESS(status) && callback != UCNV_FROM_U_CALLBACK_SUBSTITUTE) {
      ucnv_setFromUCallBack(c.get(), callback, context, nullptr, nullptr, &status);
    }
    if (U_SUCCESS(status)) e.converter = std::move(c);
  }
  if (e.converter) ucnv_reset(e.converter.get());
  return e.converter.get();
}

UConverter* Converter() { return Converter(UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr); }

// Converts to code page 936 with the converter's own treatment of what the
// code page lacks; false when ICU reports a failure.
bool FromUtf16(UConverter* cnv, std::u16string_view text, std::size_t perUnit, std::string& out) {
  out.resize(text.size() * perUnit + 16);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len =
      ucnv_fromUChars(cnv, out.data(), static_cast<int32_t>(out.size()), reinterpret_cast<const UChar*>(text.data()),
                      static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  out.resize(static_cast<std::size_t>(len));
  return true;
}

}  // namespace

std::u16string Cp936ToUtf16(std::string_view bytes) {
  if (bytes.empty()) return {};
  UConverter* cnv = Converter();
  if (cnv == nullptr) return {};
  std::u16string out(bytes.size() + 16, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), bytes.data(),
                              static_cast<int32_t>(bytes.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<std::size_t>(len));
    status = U_ZERO_ERROR;
    ucnv_reset(cnv);
    len = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(out.data()), len, bytes.data(),
                        static_cast<int32_t>(bytes.size()), &status);
  }
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

std::string Utf16ToCp936(std::u16string_view text, Unheld unheld) {
  if (text.empty()) return {};
  std::string out;
  if (unheld == Unheld::kDecimalReference) {
    UConverter* cnv = Converter(UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC);
    // "&#1114111;" is the longest a code unit pair can become.
    if (cnv != nullptr && FromUtf16(cnv, text, 10, out)) return out;
    return Utf16ToCp936(text, Unheld::kQuestionMark);
  }
  UConverter* cnv = Converter();
  // A code unit never takes more than two bytes in code page 936.
  if (cnv != nullptr) FromUtf16(cnv, text, 2, out);
  return out;
}

bool Cp936Holds(std::u16string_view text) {
  if (text.empty()) return true;
  UConverter* cnv = Converter(UCNV_FROM_U_CALLBACK_STOP, nullptr);
  std::string out;
  return cnv != nullptr && FromUtf16(cnv, text, 2, out);
}

}  // namespace vantrel::platform
