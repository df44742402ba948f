# libzstd (Debian: libzstd-dev) as the imported target ringtools::zstd.
# Debian's libzstd-dev does not always ship a CMake package of its own, so
# the header and the library are looked for directly; the build and the
# installed ringtools package both find it through this module.
find_path(ZSTD_INCLUDE_DIR zstd.h)
find_library(ZSTD_LIBRARY NAMES zstd)
mark_as_advanced(ZSTD_INCLUDE_DIR ZSTD_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(RingtoolsZstd
  REQUIRED_VARS ZSTD_LIBRARY ZSTD_INCLUDE_DIR)

if(RingtoolsZstd_FOUND AND NOT TARGET ringtools::zstd)
  add_library(ringtools::zstd UNKNOWN IMPORTED)
  set_target_properties(ringtools::zstd PROPERTIES
    IMPORTED_LOCATION "${ZSTD_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${ZSTD_INCLUDE_DIR}")
endif()
