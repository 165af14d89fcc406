# `cpack -G DEB` in the build folder: one Debian package, vidsyn, with everything the install
# rules put under the prefix (programs, libraries, headers, package files, example machine,
# manual page), installed under /usr.
set(CPACK_PACKAGE_NAME vidsyn)
set(CPACK_PACKAGE_VENDOR "The vidsyn developers")
set(CPACK_PACKAGE_CONTACT "The vidsyn developers <vidsyn-maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The VIDSYN library chooses, checks and programs display modes of a family of
graphics cards from INI profile files, for display drivers (entry VIDSYN) and
control applets (entry VSC). The package holds the library (shared and static)
with its headers, CMake package and pkg-config files, the simulated PC it can be
run and tested on, the vidsyn command-line tool, vidsyn-installer and an example
machine. License: MIT.")
set(CPACK_STRIP_FILES ON)
# Dependencies on the system's shared libraries, found by dpkg-shlibdeps; the package's own
# libraries come with an shlibs file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)

# The Debian copyright file: the MIT license in the machine-readable format.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE VIDSYN_LICENSE_TEXT)
string(REGEX REPLACE "\n+$" "" VIDSYN_LICENSE_TEXT "${VIDSYN_LICENSE_TEXT}")
string(REPLACE "\n\n" "\n.\n" VIDSYN_LICENSE_TEXT "${VIDSYN_LICENSE_TEXT}")
string(REPLACE "\n" "\n " VIDSYN_LICENSE_TEXT "${VIDSYN_LICENSE_TEXT}")
file(WRITE ${CMAKE_BINARY_DIR}/package/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: vidsyn

Files: *
Copyright: 2026 The vidsyn developers
License: MIT
 ${VIDSYN_LICENSE_TEXT}
")
install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
