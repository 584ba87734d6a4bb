# Writes the program's texts as GBK bytes: each line DESKFLIP_TEXT(name, "text") of INPUT (UTF-8) becomes the same
# line in OUTPUT with the text's GBK encoding spelt as \x escapes, so that any compiler takes it as it is.
#   cmake -DINPUT=<file.inc> -DOUTPUT=<file.gbk.inc> -P gbk_texts.cmake
cmake_minimum_required(VERSION 3.25)

find_program(ICONV iconv REQUIRED)
file(STRINGS "${INPUT}" lines ENCODING UTF-8)
get_filename_component(input_name "${INPUT}" NAME)
set(result "// Generated from ${input_name} by cmake/gbk_texts.cmake: the same texts, as GBK bytes.\n")
set(scratch "${OUTPUT}.scratch")
foreach(line IN LISTS lines)
  if(line MATCHES "^DESKFLIP_TEXT\\(([A-Za-z0-9_]+), \"([^\"\\\\]*)\"\\)$")
    set(name "${CMAKE_MATCH_1}")
    file(WRITE "${scratch}.utf8" "${CMAKE_MATCH_2}")
    execute_process(COMMAND "${ICONV}" -f UTF-8 -t GBK
                    INPUT_FILE "${scratch}.utf8" OUTPUT_FILE "${scratch}.gbk" RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${INPUT}: ${name} has no GBK encoding: ${error}")
    endif()
    file(READ "${scratch}.gbk" bytes HEX)
    string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${bytes}")
    string(APPEND result "DESKFLIP_TEXT(${name}, \"${escaped}\")\n")
  elseif(line MATCHES "^DESKFLIP_TEXT")
    message(FATAL_ERROR "${INPUT}: not a plain DESKFLIP_TEXT(name, \"text\") line: ${line}")
  endif()
endforeach()
file(REMOVE "${scratch}.utf8" "${scratch}.gbk")
# Only a changed text touches the output, so nothing compiles again for nothing.
file(CONFIGURE OUTPUT "${OUTPUT}" CONTENT "${result}" @ONLY)
