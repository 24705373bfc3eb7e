# With shared layers (the dev preset) a symbol defined in two libraries links without a word and
# the first one loaded serves every caller; the static link of the program would stop on it. So
# every build lists the strong symbols each library defines and fails on one defined in two.

# velorin_check_symbols_of(<library>...): these libraries take part in the check.
function(velorin_check_symbols_of)
  set_property(GLOBAL APPEND PROPERTY VELORIN_SYMBOL_LIBRARIES ${ARGN})
endfunction()

# Adds the check (target velorin_symbol_check, part of the default build) over every library named
# so far.
function(velorin_add_symbol_check)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_property(libraries GLOBAL PROPERTY VELORIN_SYMBOL_LIBRARIES)
  set(entries)
  foreach(library IN LISTS libraries)
    list(APPEND entries "${library}=$<TARGET_FILE:${library}>")
  endforeach()
  set(script ${CMAKE_SOURCE_DIR}/cmake/check_layer_symbols.py)
  set(stamp ${CMAKE_BINARY_DIR}/layer-symbols.txt)
  add_custom_command(OUTPUT ${stamp}
    COMMAND Python3::Interpreter ${script} --nm ${CMAKE_NM} --stamp ${stamp} ${entries}
    DEPENDS ${script} ${libraries}
    COMMENT "Checking that no symbol is defined in two libraries"
    VERBATIM)
  add_custom_target(velorin_symbol_check ALL DEPENDS ${stamp})
endfunction()
