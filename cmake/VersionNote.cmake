# Every executable of the project carries PROJECT_VERSION (four 16-bit parts)
# in an ELF note, which the version reader finds in the program's own file.
foreach(part MAJOR MINOR PATCH TWEAK)
  set(_v "${PROJECT_VERSION_${part}}")
  if(_v STREQUAL "")
    set(_v 0)
  endif()
  if(_v GREATER 65535)
    message(FATAL_ERROR "Version part ${part} (${_v}) does not fit in 16 bits")
  endif()
  set(CORVANA_NOTE_${part} ${_v})
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/VersionNote.cpp.in
  ${CMAKE_BINARY_DIR}/generated/VersionNote.cpp @ONLY)

# Built without the project's options: no sanitizer may pad the note.
add_library(corvana_version_note OBJECT ${CMAKE_BINARY_DIR}/generated/VersionNote.cpp)
set_target_properties(corvana_version_note PROPERTIES AUTOMOC OFF)
target_link_libraries(corvana_options INTERFACE
  $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:corvana_version_note>>)
