# What `cmake --install` puts under the prefix: the library as a shared library (SONAME
# libvidsyn.so.<major>) and as a static archive, the headers a caller needs, the simulated PC
# as an optional shared library for programs that test against it, the two programs, the
# example machine, the manual page and README, and the files through which other builds find
# the library (a CMake package config and pkg-config files).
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
target_include_directories(simpc_shared INTERFACE
                           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

install(TARGETS vidsyn_shared vidsyn_static simpc_shared EXPORT vidsynTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# --- Headers: the entries and caller records, the platform interface and how a host program
# starts the library on its platform; the simulated PC's own headers for its library.
install(FILES ${CMAKE_SOURCE_DIR}/vidsyn/vidsyn.h ${CMAKE_SOURCE_DIR}/vidsyn/library_host.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vidsyn)
install(FILES ${CMAKE_SOURCE_DIR}/vidsyn/platform/platform.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vidsyn/platform)
file(GLOB SIMPC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/simpc/*.h)
install(FILES ${SIMPC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/simpc)

# --- Programs, the example machine they run on, documentation.
install(TARGETS vidsyn_tool vidsyn_installer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/machine
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vidsyn)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${VIDSYN_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where bash-completion and zsh look for a program's completion.
list(GET VIDSYN_COMPLETIONS 0 VIDSYN_BASH_COMPLETION)
list(GET VIDSYN_COMPLETIONS 1 VIDSYN_ZSH_COMPLETION)
install(FILES ${VIDSYN_BASH_COMPLETION}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${VIDSYN_ZSH_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)

# --- For consumers: find_package(vidsyn CONFIG) and pkg-config.
install(EXPORT vidsynTargets NAMESPACE vidsyn:: DESTINATION ${VIDSYN_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/vidsynConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/vidsynConfig.cmake
                              INSTALL_DESTINATION ${VIDSYN_CMAKE_DIR}
                              PATH_VARS CMAKE_INSTALL_DATADIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/vidsynConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/vidsynConfig.cmake
              ${CMAKE_BINARY_DIR}/package/vidsynConfigVersion.cmake
        DESTINATION ${VIDSYN_CMAKE_DIR})
# The pkg-config files name their prefix relative to their own folder, so that an installation
# can be moved (cmake --install --prefix, a package's staging root).
file(RELATIVE_PATH VIDSYN_PC_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" VIDSYN_PC_PREFIX "${VIDSYN_PC_PREFIX}")
foreach(pc_file vidsyn vidsyn-simpc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/${pc_file}.pc.in
                 ${CMAKE_BINARY_DIR}/package/${pc_file}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/${pc_file}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
