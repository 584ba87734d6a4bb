# Read by cpack before it writes the release zip: every entry gets the date of the commit it is built from (the zip
# writer, deskflip_zip.py, takes it from SOURCE_DATE_EPOCH and writes it in UTC), so that the same commit gives the
# same zip on any machine, at any time.

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  find_package(Git QUIET)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
      WORKING_DIRECTORY "${CPACK_DESKFLIP_SOURCE_DIR}"
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_status)
  endif()
  if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "deskflip: no commit date (not a git checkout?) and no SOURCE_DATE_EPOCH: "
                    "the zip takes the files' newest time and will not be reproducible")
  endif()
endif()
