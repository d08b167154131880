# One interface target carries the standard, the warnings and the defines for every target.
add_library(vantrel_options INTERFACE)
target_compile_features(vantrel_options INTERFACE cxx_std_20)
if(MSVC)
  # Sources are UTF-8; the Windows headers leave min and max alone.
  target_compile_options(vantrel_options INTERFACE /W4 /utf-8 /permissive-)
  target_compile_definitions(vantrel_options INTERFACE NOMINMAX WIN32_LEAN_AND_MEAN)
  if(VANTREL_WERROR)
    target_compile_options(vantrel_options INTERFACE /WX)
  endif()
else()
  target_compile_options(vantrel_options INTERFACE -Wall -Wextra -Wpedantic)
  if(VANTREL_WERROR)
    target_compile_options(vantrel_options INTERFACE -Werror)
  endif()
endif()
target_compile_definitions(vantrel_options INTERFACE
  VANTREL_VERSION="${PROJECT_VERSION}"
  VANTREL_DEFAULT_FORUM_BASE="${VANTREL_FORUM_BASE}"
  VANTREL_DEFAULT_MAKER_SITE="${VANTREL_MAKER_SITE}")
if(VANTREL_SANITIZE)
  target_compile_options(vantrel_options INTERFACE -fsanitize=${VANTREL_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(vantrel_options INTERFACE -fsanitize=${VANTREL_SANITIZE})
endif()
