# corvana_add_library(<name> STATIC|SHARED)
# One folder is one library: every unit pair (Name.h / Name.cpp) directly in
# the calling folder belongs to <name>, and nothing else does. A folder's
# subfolders are libraries of their own. A file named main.cpp is a
# program's entry, never a unit. New units need no edit here.
function(corvana_add_library name kind)
  file(GLOB _units CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER _units EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} ${kind} ${_units})
endfunction()

# corvana_forbid_links(<target> <library>...)
# Stops the configuration when <target> reaches one of the libraries through
# its links, directly or through the libraries it links: a layer rule that
# would otherwise break silently with one added include and link.
function(corvana_forbid_links target)
  set(_seen "")
  set(_todo ${target})
  while(_todo)
    list(POP_FRONT _todo _t)
    if(_t IN_LIST _seen OR NOT TARGET ${_t})
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_aliased ${_t} ALIASED_TARGET)
    if(_aliased)
      list(APPEND _todo ${_aliased})
    endif()
    foreach(_prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(_links ${_t} ${_prop})
      if(_links)
        list(APPEND _todo ${_links})
      endif()
    endforeach()
  endwhile()
  foreach(_lib IN LISTS ARGN)
    if(_lib IN_LIST _seen)
      message(FATAL_ERROR "${target} must not link ${_lib}, but reaches it through its links")
    endif()
  endforeach()
endfunction()
