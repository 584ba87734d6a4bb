# Run by cpack once it has written the release zip, before it puts the zip beside the build and writes its .sha256:
# writes the zip anew from the staged components with deskflip_zip.py. CPack's own zip records the user and group
# ids of whoever builds it; this one records neither.

list(LENGTH CPACK_PACKAGE_FILES count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "deskflip: expected one package file, not '${CPACK_PACKAGE_FILES}'")
endif()
set(folders)
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  list(APPEND folders ${CPACK_TEMPORARY_DIRECTORY}/${component})
endforeach()
execute_process(COMMAND ${CPACK_DESKFLIP_PYTHON} ${CPACK_DESKFLIP_ZIP_WRITER} ${CPACK_PACKAGE_FILES} ${folders}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "deskflip: writing ${CPACK_PACKAGE_FILES} failed: ${status}")
endif()
