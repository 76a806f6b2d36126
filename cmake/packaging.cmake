# The Debian package: `cpack -G DEB` in the build directory makes quillory_VERSION_ARCH.deb
# with everything `cmake --install` puts in place (programs, desktop entry, icons, metainfo,
# help, manual pages, bash completion). Its Depends come from the libraries the programs link
# (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_PACKAGE_NAME quillory)
set(CPACK_PACKAGE_VENDOR Tallowmere)
set(CPACK_PACKAGE_CONTACT "Tallowmere <quillory@tallowmere.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Japanese plain-text cleanup and Shift-JIS conversion")
# The summary is the first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quillory wraps, indents, numbers, cuts and replaces the lines of Japanese plain text and converts it between Shift-JIS, JIS, EUC-JP and UTF-8, in a window (quillory) and from scripts (quillory-batch).")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The display face and Qt's Japanese texts are looked up at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
# The tests and benchmarks install nothing: the package takes what the programs' targets built
# (cmake --build build --target quillory quillory-batch quillory-batch-man
# quillory-batch-completion), without building every test first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
