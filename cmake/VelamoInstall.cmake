# The installed programs and the Debian package (scripts/package runs cpack). The data that goes
# with them is installed by data/desktop/CMakeLists.txt.
install(TARGETS velamo velamo-server RUNTIME DESTINATION bin)
# Installing and packing copy what is built; they never start a build themselves (the test that
# packs runs beside other builds of the same tree).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velamo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velamo")
set(CPACK_PACKAGE_CONTACT "Velamo developers <velamo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "wedding planning assistant for couples (Chinese)")
# Debian wants the long description in lines of under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Velamo helps an engaged couple prepare their wedding: a task checklist with"
    "budgets and helpers, the guest list, a cash-gift ledger, a seating canvas, an"
    "almanac with a countdown, a planning wizard, printed reports and a small chat"
    "community. Its texts are Chinese."
    "This package also holds velamo-server, the message server and portal the"
    "program logs in to.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELAMO_HOMEPAGE})
# dpkg-shlibdeps names the Debian packages of every linked library; the plugins Qt loads at run
# time (the SQLite driver) are named by hand. Qt draws text with the fonts of the machine the
# program runs on and every text is Chinese, so a font with Han characters is a dependency
# (without one the login window shows only empty boxes); the choices are faces the program names.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-noto-cjk | fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-arphic-ukai, qt6-translations-l10n")
# velamo-server on PostgreSQL (--database postgresql://...) needs Qt's driver for it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql, postgresql")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
