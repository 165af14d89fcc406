# `cpack -G DEB` in the build folder: three Debian packages from the install rules'
# components, installed under /usr:
#   libvidsyn1     the shared libraries (libvidsyn.so.1, libvidsyn-simpc.so.1)
#   libvidsyn-dev  headers, the static library, the link names, CMake and pkg-config files
#   vidsyn         the programs vidsyn and vidsyn-installer, their manual pages, the example
#                  machine in /usr/share/vidsyn/machine, README
# Each package's documentation folder holds the copyright file and the compressed changelog.
set(VIDSYN_PACKAGE_MAINTAINER "vidsyn maintainers <maintainers@users.noreply.c-seed-5d77a2e1.example>"
    CACHE STRING "The Maintainer field of the Debian packages and their changelog")

set(CPACK_PACKAGE_NAME vidsyn)
set(CPACK_PACKAGE_VENDOR "The vidsyn developers")
set(CPACK_PACKAGE_CONTACT "${VIDSYN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VIDSYN_PACKAGE_MAINTAINER}")
# Each package's description starts with its own synopsis line (below); a summary of the
# project would be put before it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
# The install rules see the real prefix (/usr) and put the files under a staging root.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev tool)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE vidsyn)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_STRIP_FILES ON)
# Dependencies on the system's shared libraries, found by dpkg-shlibdeps; the runtime
# package's libraries come with an shlibs file and the ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
file(WRITE ${CMAKE_BINARY_DIR}/package/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/package/triggers)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)

set(VIDSYN_DEBIAN_ABOUT
    "The VIDSYN library chooses, checks and programs display modes of a family of
graphics cards from INI profile files, for display drivers (entry VIDSYN) and
control applets (entry VSC). It can run on a simulated PC that models the
card's registers, clocks and timer, its BIOS and the Windows services it uses.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvidsyn${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "display-timing library for display drivers and control applets
${VIDSYN_DEBIAN_ABOUT}

This package holds the shared libraries: the library and the simulated PC.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvidsyn-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "libvidsyn${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_DESCRIPTION
    "display-timing library for display drivers - development files
${VIDSYN_DEBIAN_ABOUT}

This package holds the headers, the static library, and the CMake package
and pkg-config files (vidsyn, vidsyn-simpc).")

set(CPACK_DEBIAN_TOOL_PACKAGE_NAME vidsyn)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
# The console loads the line editor by name when it first shows its prompt (without it the
# prompt reads plain lines), so no library the tool links names it.
set(CPACK_DEBIAN_TOOL_PACKAGE_RECOMMENDS libedit2)
set(CPACK_DEBIAN_TOOL_DESCRIPTION
    "display-timing library for display drivers - command-line tool
${VIDSYN_DEBIAN_ABOUT}

This package holds the vidsyn tool, which runs the library's services on a
simulated PC and shows what they did, checks an installation's profile files
and imports monitors from their EDID; the update installer vidsyn-installer;
and an example machine in /usr/share/vidsyn/machine.")

# The copyright file: the MIT license in the machine-readable format.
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
# The changelog, compressed as Debian keeps it (-n: no name or time, the same bytes each time).
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/changelog.in ${CMAKE_BINARY_DIR}/package/changelog
               @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
                   COMMAND sh -c "gzip -9n -c changelog > changelog.gz"
                   WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/package
                   DEPENDS ${CMAKE_BINARY_DIR}/package/changelog VERBATIM)
add_custom_target(vidsyn_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)
foreach(component_package "runtime;libvidsyn${PROJECT_VERSION_MAJOR}" "dev;libvidsyn-dev"
                          "tool;vidsyn")
  list(GET component_package 0 component)
  list(GET component_package 1 package)
  install(FILES ${CMAKE_BINARY_DIR}/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

include(CPack)
