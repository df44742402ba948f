# cmake --install BUILD --prefix P: the programs in P/bin, the library in
# P/lib, its headers in P/include/ringtools (folder by folder, as in
# analysis/), the man pages in P/share/man/man1, and the CMake package in
# P/lib/cmake/ringtools, so that find_package(ringtools) gives
# ringtools::core.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RINGTOOLS_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ringtools)

# With RINGTOOLS_MPI the catenscan installed is the MPI program;
# catenscan_plain is there for the tests only.
install(TARGETS catenscan ringpair ringnet
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set_target_properties(ringtools_core PROPERTIES EXPORT_NAME core)
install(TARGETS ringtools_core EXPORT ringtoolsTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The headers keep their folders; the MPI program's own header (it needs
# mpi.h) is not part of the library.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/analysis/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ringtools
  FILES_MATCHING PATTERN "*.h"
  PATTERN "frame_distribution.h" EXCLUDE)

install(FILES
  ${PROJECT_SOURCE_DIR}/docs/man/catenscan.1
  ${PROJECT_SOURCE_DIR}/docs/man/ringpair.1
  ${PROJECT_SOURCE_DIR}/docs/man/ringnet.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(EXPORT ringtoolsTargets
  NAMESPACE ringtools::
  DESTINATION ${RINGTOOLS_CMAKE_DIR})
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/ringtoolsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ringtoolsConfig.cmake
  INSTALL_DESTINATION ${RINGTOOLS_CMAKE_DIR})
# A later minor version serves a request for an earlier one of the same
# major version.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/ringtoolsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/ringtoolsConfig.cmake
  ${PROJECT_BINARY_DIR}/ringtoolsConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/FindRingtoolsZstd.cmake
  DESTINATION ${RINGTOOLS_CMAKE_DIR})
