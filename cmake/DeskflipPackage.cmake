# The release zip of a Windows build: deskflip.exe, the licence and the usage text, with its SHA-256 beside it.
#   cmake --build --preset win32 --target package   ->  build/win32/deskflip-<version>-win32.zip (and .zip.sha256)

if(NOT WIN32)
  return()
endif()

# The usage text as Notepad reads it best: UTF-8 with a byte-order mark (the template starts with it), Windows
# line ends.
set(DESKFLIP_USAGE_TEXT ${CMAKE_BINARY_DIR}/package/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/package/README.txt.in ${DESKFLIP_USAGE_TEXT} @ONLY NEWLINE_STYLE CRLF)

# One file per component: CPack adds a component's files in the order the folder lists them, which differs from one
# file system to the next, but the components themselves in the order of their names. Fixed modes, so that the
# zip does not depend on the umask of whoever builds it.
install(TARGETS deskflip RUNTIME DESTINATION . COMPONENT exe
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT licence
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(FILES ${DESKFLIP_USAGE_TEXT} DESTINATION . COMPONENT usage
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME win32)
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME deskflip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME deskflip-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)
# Reproducible: entries in a fixed order (deskflip.exe, LICENSE, README.txt), all in one zip; the commit's date on
# every entry (see DeskflipPackageDate.cmake).
set(CPACK_COMPONENTS_ALL exe licence usage)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DESKFLIP_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DeskflipPackageDate.cmake)
include(CPack)
