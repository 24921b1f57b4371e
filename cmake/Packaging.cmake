# The Debian package: the program and talvo-png under /usr, with the desktop
# entry, the AppStream record and the themed icons that app/CMakeLists.txt
# installs. Build it with scripts/package.sh.
#
# Library dependencies are computed from the binaries by dpkg-shlibdeps; the
# rest are what the program loads at run time rather than links: the Japanese
# face its windows and stamp use, and Qt's display plugins.
set(CPACK_GENERATOR DEB)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME talvo-image-tool)
set(CPACK_PACKAGE_VENDOR QELM)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stamps a copyright notice onto bitmaps, saves them as JPEG or PNG")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A small desktop utility with a Japanese interface. Dropped BMP pictures"
  "get the notice \"(C)QELM 2000,2005\" in the chosen corner, font and colours"
  "and are saved beside the original as JPEG or PNG."
  "Also contains talvo-png, a command-line front end to the program's PNG codec.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME talvo-image-tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Talvo Image Tool team <talvo-image-tool@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

include(CPack)
