# With shared layers (the dev preset) a symbol defined in two libraries, or in a program and a
# library, links without a word and the first definition loaded serves every caller; a static link
# would stop on it. So every build lists the strong symbols each library defines and fails on one
# defined twice.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VELORIN_SYMBOL_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/check_layer_symbols.py)
set(VELORIN_SYMBOL_LIST ${CMAKE_BINARY_DIR}/layer-symbols.txt)

# velorin_check_symbols_of(<library>...): these libraries take part in the check.
function(velorin_check_symbols_of)
  set_property(GLOBAL APPEND PROPERTY VELORIN_SYMBOL_LIBRARIES ${ARGN})
endfunction()

# velorin_check_program_symbols(<executable>): with shared layers, the program's link also fails
# when it defines a symbol one of the libraries does (a static link pulls the layers' copies in).
function(velorin_check_program_symbols target)
  if(NOT VELORIN_SHARED_LAYERS)
    return()
  endif()
  add_dependencies(${target} velorin_symbol_check)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND Python3::Interpreter ${VELORIN_SYMBOL_SCRIPT} --nm ${CMAKE_NM}
      --against ${VELORIN_SYMBOL_LIST} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# Adds the check of the libraries against each other (target velorin_symbol_check, part of the
# default build) over every library named so far.
function(velorin_add_symbol_check)
  get_property(libraries GLOBAL PROPERTY VELORIN_SYMBOL_LIBRARIES)
  set(entries)
  foreach(library IN LISTS libraries)
    list(APPEND entries "${library}=$<TARGET_FILE:${library}>")
  endforeach()
  add_custom_command(OUTPUT ${VELORIN_SYMBOL_LIST}
    COMMAND Python3::Interpreter ${VELORIN_SYMBOL_SCRIPT} --nm ${CMAKE_NM}
      --list ${VELORIN_SYMBOL_LIST} ${entries}
    DEPENDS ${VELORIN_SYMBOL_SCRIPT} ${libraries}
    COMMENT "Checking that no symbol is defined in two libraries"
    VERBATIM)
  add_custom_target(velorin_symbol_check ALL DEPENDS ${VELORIN_SYMBOL_LIST})
endfunction()
