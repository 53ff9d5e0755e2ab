# One INTERFACE target that every target of the project links: warnings and
# Qt strictness defines in one place.
add_library(corvana_options INTERFACE)
target_compile_options(corvana_options INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(corvana_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  QT_NO_FOREACH
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  CORVANA_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  CORVANA_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  CORVANA_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  CORVANA_VERSION_TWEAK=${PROJECT_VERSION_TWEAK}
  CORVANA_VERSION_STRING="${PROJECT_VERSION}")

# The test build stops at a warning in our own code. Qt's headers are system
# headers (no warnings); moc's output is Qt's code, so its warnings stay
# warnings (corvana_moc_warnings).
option(CORVANA_WERROR "Compiler warnings are errors in the project's own code" OFF)
if(CORVANA_WERROR)
  target_compile_options(corvana_options INTERFACE -Werror)
endif()

# corvana_moc_warnings(<target>...)
# The file in which AUTOMOC compiles the moc output of a target's headers
# keeps its warnings non-fatal.
function(corvana_moc_warnings)
  if(NOT CORVANA_WERROR)
    return()
  endif()
  foreach(_t IN LISTS ARGN)
    get_target_property(_bin ${_t} BINARY_DIR)
    set_source_files_properties(${_bin}/${_t}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${_t}
      PROPERTIES COMPILE_OPTIONS -Wno-error)
  endforeach()
endfunction()
