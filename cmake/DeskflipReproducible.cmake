# The Windows programs are built to be reproducible: the same commit gives the same bytes in any folder, at any time.

if(WIN32)
  # No build folder in the binaries (assertion texts, debug information): paths are written relative to the source.
  add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
  # The linker stamps the PE header with the time of linking unless told otherwise.
  add_link_options(-Wl,--no-insert-timestamp)
endif()
