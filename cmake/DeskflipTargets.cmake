# Compiler settings shared by every target of the program and its tests.

set(DESKFLIP_WINE_HARNESS ${PROJECT_SOURCE_DIR}/tools/wine-harness.sh)

if(DESKFLIP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # One self-contained exe: no MinGW runtime DLLs beside it, only Windows' own.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections $<$<CONFIG:MinSizeRel>:-s>)
  # Win32 "A" functions, and no min/max macros in the way of the standard library.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
endif()

# deskflip_configure_target(target [PROGRAM_CODE]): the project's warnings and include root for one of our own
# targets. With DESKFLIP_WARNINGS_AS_ERRORS (on in the presets CI builds) a warning in our code fails the build;
# GoogleTest and benchmark sources built from /usr/src never pass through here and keep their own flags.
# PROGRAM_CODE marks the program's own code (the property DESKFLIP_PROGRAM_CODE): on Windows it has one
# user-interface thread and no exceptions (the standard library's failures and the free store end in the run time's
# fatal error), so the exe carries neither guarded statics nor the unwinder and its thread support. Tests and tools
# keep both. On x86-32 the program's code also goes without unwind tables: there they only serve C++ exceptions
# (faults unwind by the SEH frame chain), and Wine reads them into memory with the rest of the exe. x86-64 keeps
# them: its SEH unwinds through them.
set(DESKFLIP_PROGRAM_CODE_OPTIONS -fno-exceptions -fno-threadsafe-statics)
if(WIN32 AND CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
  list(APPEND DESKFLIP_PROGRAM_CODE_OPTIONS -fno-asynchronous-unwind-tables)
endif()
function(deskflip_configure_target target)
  cmake_parse_arguments(ARG "PROGRAM_CODE" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
  if(DESKFLIP_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_PROGRAM_CODE)
    set_target_properties(${target} PROPERTIES DESKFLIP_PROGRAM_CODE ON)
  endif()
  if(WIN32)
    target_compile_options(${target} PRIVATE
      "$<$<BOOL:$<TARGET_PROPERTY:DESKFLIP_PROGRAM_CODE>>:${DESKFLIP_PROGRAM_CODE_OPTIONS}>")
  endif()
endfunction()

# deskflip_gbk_texts(target texts.inc): the program's texts are written in UTF-8 in texts.inc and are GBK (code page
# 936) at run time. The build spells each one as GBK bytes in <build>/generated/<dir>/texts.gbk.inc, which the
# target's sources include, so no compiler needs a GBK execution character set.
function(deskflip_gbk_texts target texts)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${texts})
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
  string(REGEX REPLACE "\\.inc$" ".gbk.inc" relative ${relative})
  set(generated ${PROJECT_BINARY_DIR}/generated/${relative})
  add_custom_command(OUTPUT ${generated}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${generated} -P ${PROJECT_SOURCE_DIR}/cmake/gbk_texts.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gbk_texts.cmake
    COMMENT "Spelling the texts of ${texts} as GBK bytes")
  target_sources(${target} PRIVATE ${generated})
  target_include_directories(${target} PRIVATE ${PROJECT_BINARY_DIR}/generated)
endfunction()

# deskflip_add_test(name SOURCES... LIBS ...): one GoogleTest executable, one ctest test. The exit code decides.
# A Windows test runs under Wine through the harness, which also fails it when GoogleTest never printed its summary:
# a 32-bit exe that never ran must not pass on an exit code of 0.
# With NO_TEST the executable is built and registered by the caller (for example once per setting it runs under).
set(DESKFLIP_GTEST_SUMMARY "^\\[==========\\] [0-9]+ tests? from .* ran\\.")
function(deskflip_add_test name)
  cmake_parse_arguments(ARG "NO_TEST" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  deskflip_configure_target(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  if(ARG_NO_TEST)
    return()
  elseif(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${DESKFLIP_WINE_HARNESS} run --expect "${DESKFLIP_GTEST_SUMMARY}" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
endfunction()
