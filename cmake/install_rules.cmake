# What `cmake --install` puts under the prefix: the library as a shared library (SONAME
# libvidsyn.so.<major>) and as a static archive, the headers a caller needs, the simulated PC
# as an optional shared library for programs that test against it, the two programs, the
# example machine, the manual pages, the README and the guide, and the files through which other builds find
# the library (a CMake package config and pkg-config files).
#
# Every file belongs to one of three components, which the Debian package makes three
# packages of: `runtime` (the shared libraries, libvidsyn1), `dev` (headers, static archive,
# the link names and the package files, libvidsyn-dev) and `tool` (the programs, their manual
# pages and the example machine, vidsyn).
#
# The installed libraries are built from the objects of the library's own targets, so what a
# consumer links is exactly what the tests run.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VIDSYN_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vidsyn)

# --- The library: shared and static, one set of objects.
set(VIDSYN_LIBRARY_OBJECTS "")
foreach(layer ${VIDSYN_LAYERS})
  get_target_property(layer_kind vidsyn_${layer} TYPE)
  if(layer_kind STREQUAL "OBJECT_LIBRARY")
    list(APPEND VIDSYN_LIBRARY_OBJECTS $<TARGET_OBJECTS:vidsyn_${layer}>)
  endif()
endforeach()
add_library(vidsyn_shared SHARED ${VIDSYN_LIBRARY_OBJECTS})
add_library(vidsyn_static STATIC ${VIDSYN_LIBRARY_OBJECTS})
set_target_properties(vidsyn_shared PROPERTIES
                      OUTPUT_NAME vidsyn EXPORT_NAME vidsyn
                      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(vidsyn_static PROPERTIES OUTPUT_NAME vidsyn EXPORT_NAME vidsyn_static)
set_target_properties(vidsyn_shared vidsyn_static PROPERTIES
                      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
                      ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
# The shared library exports only the entries and the start on a platform.
set(VIDSYN_EXPORT_MAP ${CMAKE_SOURCE_DIR}/cmake/package/vidsyn.map)
target_link_options(vidsyn_shared PRIVATE -Wl,--version-script=${VIDSYN_EXPORT_MAP}
                    -Wl,--no-undefined)
set_property(TARGET vidsyn_shared APPEND PROPERTY LINK_DEPENDS ${VIDSYN_EXPORT_MAP})
foreach(library vidsyn_shared vidsyn_static)
  target_include_directories(${library} INTERFACE
                             $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()

# --- The simulated PC: a shared library on top of the shared library.
add_library(simpc_shared SHARED $<TARGET_OBJECTS:simpc_hardware> $<TARGET_OBJECTS:simpc_lib>)
set_target_properties(simpc_shared PROPERTIES
                      OUTPUT_NAME vidsyn-simpc EXPORT_NAME simpc
                      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set_target_properties(simpc_shared PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
target_link_libraries(simpc_shared PUBLIC vidsyn_shared PRIVATE PkgConfig::INIH)
target_link_options(simpc_shared PRIVATE -Wl,--no-undefined)
# The simulated PC finds the library beside itself, in whatever prefix the two were installed.
set_target_properties(simpc_shared PROPERTIES INSTALL_RPATH "$ORIGIN")
target_include_directories(simpc_shared INTERFACE
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# An installation is made of the whole build. A build of the tool alone (scripts/run-example.sh
# builds only what the tool needs) lacks the libraries, the installer and the manual pages, and
# the installation says so and how to build them, before it copies anything.
install(CODE "
  foreach(built \"$<TARGET_FILE:vidsyn_shared>\" \"$<TARGET_FILE:simpc_shared>\"
                \"$<TARGET_FILE:vidsyn_static>\" \"$<TARGET_FILE:vidsyn_installer>\"
                \"${CMAKE_BINARY_DIR}/man/vidsyn.1.gz\")
    if(NOT EXISTS \"\${built}\")
      message(FATAL_ERROR \"\${built} is not built yet: build everything first \"
                          \"(scripts/build.sh normal, or cmake --build ${CMAKE_BINARY_DIR}), \"
                          \"then install\")
    endif()
  endforeach()"
        COMPONENT runtime)
install(TARGETS vidsyn_shared vidsyn_static simpc_shared EXPORT vidsynTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)

# --- Headers: the entries and caller records, the platform interface, the profile reader's
# lookup observer and how a host program starts the library on its platform; the simulated
# PC's own headers for its library.
install(FILES ${CMAKE_SOURCE_DIR}/vidsyn/vidsyn.h ${CMAKE_SOURCE_DIR}/vidsyn/library_host.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vidsyn COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/vidsyn/platform/platform.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vidsyn/platform COMPONENT dev)
install(FILES ${CMAKE_SOURCE_DIR}/vidsyn/profile/profile_lookup.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vidsyn/profile COMPONENT dev)
file(GLOB SIMPC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/simpc/*.h)
install(FILES ${SIMPC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/simpc COMPONENT dev)

# --- Programs, the example machine they run on, documentation.
install(TARGETS vidsyn_tool vidsyn_installer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT tool)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/machine
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vidsyn COMPONENT tool)
# The control applet's page (vidsyn applet serves these files as they are).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/tool/applet_server/page/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vidsyn/applet COMPONENT tool)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT tool)
# The guide beside it, as the README links to it, with its pictures; the maintainers' pages
# (the source tree, the tests, the measurements) stay in the source tree.
file(GLOB VIDSYN_GUIDE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.png
     ${CMAKE_SOURCE_DIR}/docs/*.svg)
list(REMOVE_ITEM VIDSYN_GUIDE ${CMAKE_SOURCE_DIR}/docs/maintaining.md
     ${CMAKE_SOURCE_DIR}/docs/performance.md)
install(FILES ${VIDSYN_GUIDE} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs COMPONENT tool)
# A sample EDID and a sample console script, beside the documentation.
install(FILES ${CMAKE_SOURCE_DIR}/examples/session.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT tool)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/edid
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT tool)
# The manual pages, compressed as man reads them; -n keeps the name and time out, so that the
# same page gives the same bytes.
configure_file(${CMAKE_SOURCE_DIR}/installer/vidsyn-installer.1.in
               ${CMAKE_BINARY_DIR}/man/vidsyn-installer.1 @ONLY)
set(VIDSYN_MANUAL_PAGES "")
foreach(page ${VIDSYN_MANUAL_PAGE} ${CMAKE_BINARY_DIR}/man/vidsyn-installer.1)
  get_filename_component(page_name ${page} NAME)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page_name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND sh -c "gzip -9n -c '${page}' > '${compressed}'"
                     DEPENDS ${page} VERBATIM)
  list(APPEND VIDSYN_MANUAL_PAGES ${compressed})
endforeach()
add_custom_target(vidsyn_compressed_manual_pages ALL DEPENDS ${VIDSYN_MANUAL_PAGES})
add_dependencies(vidsyn_compressed_manual_pages vidsyn_manual_page)
install(FILES ${VIDSYN_MANUAL_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
# Where bash-completion and zsh look for a program's completion.
list(GET VIDSYN_COMPLETIONS 0 VIDSYN_BASH_COMPLETION)
list(GET VIDSYN_COMPLETIONS 1 VIDSYN_ZSH_COMPLETION)
install(FILES ${VIDSYN_BASH_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions COMPONENT tool)
# zsh looks in vendor-completions for the system's packages (/usr) and in site-functions for
# what is installed elsewhere (/usr/local); which one is decided when the prefix is known.
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/*$\")
    set(vidsyn_zsh_folder vendor-completions)
  else()
    set(vidsyn_zsh_folder site-functions)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${vidsyn_zsh_folder}\"
       TYPE FILE FILES \"${VIDSYN_ZSH_COMPLETION}\")"
        COMPONENT tool)

# --- For consumers: find_package(vidsyn CONFIG) and pkg-config.
install(EXPORT vidsynTargets NAMESPACE vidsyn:: DESTINATION ${VIDSYN_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/vidsynConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/vidsynConfig.cmake
                              INSTALL_DESTINATION ${VIDSYN_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/vidsynConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/vidsynConfig.cmake
              ${CMAKE_BINARY_DIR}/package/vidsynConfigVersion.cmake
        DESTINATION ${VIDSYN_CMAKE_DIR} COMPONENT dev)
# The pkg-config files: a program linked through them runs as built. In /usr the dynamic
# loader finds the libraries itself; in any other prefix the link words carry a run path to
# the installed libraries, and the prefix is named relative to the files' own folder, so that
# the installation can be moved. Which of the two is installed is decided when the prefix is
# known, at install time (`cmake --install --prefix`, or /usr for the Debian package).
file(RELATIVE_PATH VIDSYN_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" VIDSYN_PC_PREFIX "${VIDSYN_PC_PREFIX}")
foreach(pc_file vidsyn vidsyn-simpc)
  set(VIDSYN_PC_PREFIX_VALUE /usr)
  set(VIDSYN_PC_RUN_PATH "")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/${pc_file}.pc.in
                 ${CMAKE_BINARY_DIR}/package/system/${pc_file}.pc @ONLY)
  set(VIDSYN_PC_PREFIX_VALUE "\${pcfiledir}/${VIDSYN_PC_PREFIX}")
  set(VIDSYN_PC_RUN_PATH " -Wl,-rpath,\${libdir}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/${pc_file}.pc.in
                 ${CMAKE_BINARY_DIR}/package/run-path/${pc_file}.pc @ONLY)
endforeach()
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"^/usr/*$\")
    set(vidsyn_pc_variant system)
  else()
    set(vidsyn_pc_variant run-path)
  endif()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\"
       TYPE FILE FILES \"${CMAKE_BINARY_DIR}/package/\${vidsyn_pc_variant}/vidsyn.pc\"
                       \"${CMAKE_BINARY_DIR}/package/\${vidsyn_pc_variant}/vidsyn-simpc.pc\")"
        COMPONENT dev)
