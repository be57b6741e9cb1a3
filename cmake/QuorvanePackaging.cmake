# A Debian package of what `cmake --install` places: `cpack -G DEB` in a build
# folder (tools/make-deb.sh does it all). Its dependencies come from the
# libraries the binary links (dpkg-shlibdeps), plus what the program loads
# without linking it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "The Quorvane developers")
set(CPACK_PACKAGE_CONTACT "The Quorvane developers <maintainers@quorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "race other players through Wikipedia, link by link")
# Debian shows the description's lines as they are written here: each under
# 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A race through English Wikipedia for several players, who meet on a public"
  "IRC network. The first player whose embedded browser reaches the target"
  "article by following links wins.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quorvane.example/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The system's trusted certificates check the IRC server's; a font is needed to
# show any text; the condensed stand-in for Tahoma keeps the labels clear.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-extra")
include(CPack)
