# The release zip of a Windows build: deskflip.exe, the licence and the usage text, with its SHA-256 beside it.
#   cmake --build --preset win32 --target package   ->  build/win32/deskflip-<version>-win32.zip (and .zip.sha256)

if(NOT WIN32)
  return()
endif()

# The usage text as Notepad reads it best: UTF-8 with a byte-order mark (the template starts with it), Windows
# line ends.
set(DESKFLIP_USAGE_TEXT ${CMAKE_BINARY_DIR}/package/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/package/README.txt.in ${DESKFLIP_USAGE_TEXT} @ONLY NEWLINE_STYLE CRLF)

# The files as the zip holds them, each a component of its own (deskflip_zip.py packs them in the order of their
# names), with fixed modes.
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
find_program(DESKFLIP_PYTHON python3 REQUIRED)
# cpack installs the components into a staging folder and writes a zip, which DeskflipZip.cmake writes anew.
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DeskflipZip.cmake)
set(CPACK_DESKFLIP_PYTHON ${DESKFLIP_PYTHON})
set(CPACK_DESKFLIP_ZIP_WRITER ${CMAKE_CURRENT_LIST_DIR}/deskflip_zip.py)
set(CPACK_PACKAGE_NAME deskflip)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME deskflip-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_VERBATIM_VARIABLES ON)
# Reproducible: the same entries (deskflip.exe, LICENSE, README.txt) in the same order, with fixed modes, and the
# commit's date on every entry (see DeskflipPackageDate.cmake), whoever builds it.
set(CPACK_COMPONENTS_ALL exe licence usage)
set(CPACK_DESKFLIP_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/DeskflipPackageDate.cmake)
include(CPack)
