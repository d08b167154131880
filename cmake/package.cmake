# The program's package: on Linux the Debian package (scripts/package.sh), what
# `cmake --install` puts in place, with the libraries it needs found by
# dpkg-shlibdeps; on Windows an NSIS installer (the MSVC recipe).
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Works a community forum for the signed-in user")
set(CPACK_PACKAGE_DESCRIPTION
    "You sign in to the forum inside the browser in Vantrel's window; from then on its own requests travel as you. It replies to threads at a set interval, logs the forum's answers, does the daily sign-in task and lives in the tray.")
if(WIN32)
  # A Start menu entry and an uninstaller; the program keeps its data where
  # Qt's standard paths put them (%APPDATA% and %LOCALAPPDATA%), which the
  # uninstaller leaves to the user, as the Linux package leaves ~/.config.
  set(CPACK_GENERATOR NSIS)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY Vantrel)
  set(CPACK_PACKAGE_EXECUTABLES vantrel Vantrel)
  set(CPACK_NSIS_DISPLAY_NAME Vantrel)
  set(CPACK_NSIS_PACKAGE_NAME Vantrel)
  set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\vantrel.exe)
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  set(CPACK_NSIS_MODIFY_PATH OFF)
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN vantrel.exe)
  include(CPack)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vantrel <vantrel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the window system's
# plugin, and Chinese glyphs for the captions.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
