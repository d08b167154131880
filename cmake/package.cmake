# The Debian package of the program (scripts/package.sh): what `cmake --install`
# puts in place, with the libraries it needs found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantrel)
set(CPACK_PACKAGE_VENDOR Vantrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Works a community forum for the signed-in user")
set(CPACK_PACKAGE_DESCRIPTION
    "You sign in to the forum inside the browser in Vantrel's window; from then on its own requests travel as you. It replies to threads at a set interval, logs the forum's answers, does the daily sign-in task and lives in the tray.")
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
