# Runs a test program with a HOME and XDG folders of its own (see the script).
set(VELORIN_OWN_HOME sh ${CMAKE_CURRENT_LIST_DIR}/run_with_own_home.sh)

# A layer is one library built from every source under its folders: static, or shared where
# VELORIN_SHARED_LAYERS is on (the dev preset), so that the test programs share one copy of each
# layer instead of each linking every layer with its debug information.
# New files are picked up without editing CMake (CONFIGURE_DEPENDS).
# STATIC: always a real library, even before its folders hold a .cpp (a QML module's target).
# QUICK: the layer sees Qt Gui, Qml and Quick, so its precompiled header holds them too.
function(velorin_layer name)
  cmake_parse_arguments(L "STATIC;QUICK" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS L_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources INCLUDE REGEX ".*")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp OR L_STATIC)
    add_library(${name} ${VELORIN_LAYER_KIND} ${sources})
    velorin_check_symbols_of(${name})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
    if(L_QUICK)
      velorin_precompile(${name} VELORIN_PCH_CORE VELORIN_PCH_QUICK)
    else()
      velorin_precompile(${name} VELORIN_PCH_CORE)
    endif()
  else()
    # a layer whose sources have not been written yet still passes its dependencies on
    add_library(${name} INTERFACE ${sources})
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# A test program's moc: its classes live in tst_*.cpp, which includes "<name>.moc". AUTOMOC would
# hand moc the target's ~50 include paths, and moc then preprocesses some 750 headers for each
# test (3-7 s apiece, a fifth of the whole build); a test class needs none of them, so moc runs on
# the file alone, in milliseconds, with the same output. A test with headers of its own that
# declare classes keeps AUTOMOC for them.
function(velorin_test_moc target src)
  foreach(header IN LISTS ARGN)
    if(header MATCHES "\\.h$")
      file(STRINGS ${header} classes REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(classes)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  file(STRINGS ${src} classes REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
  if(NOT classes)
    return()
  endif()
  get_filename_component(base ${src} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(out ${dir}/${base}.moc)
  add_custom_command(OUTPUT ${out}
    COMMAND Qt6::moc -o ${out} ${src}
    DEPENDS ${src} Qt6::moc
    COMMENT "moc ${base}.cpp" VERBATIM)
  set_source_files_properties(${out} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${out})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()

# One Qt Test executable per tests/<area>/tst_*.cpp, registered with CTest as <area>/<name>.
# Other files of the same folder are helpers shared by its tests: compiled once into an object
# library that each of them links. Every test program compiles with one precompiled header
# (velorin_test_pch), so the Qt headers are parsed once, not once per program.
# A folder may hold a file "timeout" with the seconds its tests may take (default 300).
function(velorin_discover_tests root)
  find_program(VELORIN_DBUS_RUN_SESSION dbus-run-session)
  velorin_precompiled_owner(velorin_test_pch LINK velorin_testkit
    HEADERS VELORIN_PCH_CORE VELORIN_PCH_QUICK VELORIN_PCH_TESTS)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${root}/tst_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(base ${src} NAME_WE)
    file(RELATIVE_PATH area ${root} ${dir})
    string(REPLACE "/" "_" area_id "${area}")
    set(target ${area_id}_${base})
    file(GLOB helpers CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(FILTER helpers EXCLUDE REGEX "/tst_[^/]*\\.cpp$")
    set(helper_cpp ${helpers})
    list(FILTER helper_cpp INCLUDE REGEX "\\.cpp$")
    if(helper_cpp)
      set(helper_target ${area_id}_test_helpers)
      if(NOT TARGET ${helper_target})
        add_library(${helper_target} OBJECT ${helpers})
        target_include_directories(${helper_target} PUBLIC ${dir})
        target_link_libraries(${helper_target} PUBLIC velorin_testkit)
        velorin_reuse_precompiled(${helper_target} velorin_test_pch)
      endif()
      add_executable(${target} ${src})
      target_link_libraries(${target} PRIVATE ${helper_target})
      velorin_test_moc(${target} ${src})
    else()
      # headers only: each test runs moc on them itself
      add_executable(${target} ${src} ${helpers})
      target_include_directories(${target} PRIVATE ${dir})
      target_link_libraries(${target} PRIVATE velorin_testkit)
      velorin_test_moc(${target} ${src} ${helpers})
    endif()
    velorin_reuse_precompiled(${target} velorin_test_pch)
    velorin_check_program_symbols(${target})
    set(timeout 300)
    if(EXISTS ${dir}/timeout)
      file(READ ${dir}/timeout timeout)
      string(STRIP "${timeout}" timeout)
    endif()
    # Each program gets a session bus of its own: a name one test registers (a tray watcher,
    # a media player) must not reach the programs other tests run beside it. And a HOME and XDG
    # folders of its own, so that no test writes into the user's.
    if(VELORIN_DBUS_RUN_SESSION)
      add_test(NAME ${area}/${base} COMMAND ${VELORIN_OWN_HOME} ${VELORIN_DBUS_RUN_SESSION} -- $<TARGET_FILE:${target}>)
    else()
      add_test(NAME ${area}/${base} COMMAND ${VELORIN_OWN_HOME} $<TARGET_FILE:${target}>)
    endif()
    # Qt Test's own limit per test function (5 min) would end a long case on a loaded machine
    # before the folder's limit: the folder's limit is the one bound.
    math(EXPR function_timeout_ms "${timeout} * 1000")
    set_tests_properties(${area}/${base} PROPERTIES TIMEOUT ${timeout}
      ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${function_timeout_ms};QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;QT_FORCE_STDERR_LOGGING=1;VELORIN_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELORIN_BUILD_DIR=${CMAKE_BINARY_DIR}"
      LABELS "${area}")
  endforeach()
endfunction()

# libFuzzer targets: tests/fuzz/fuzz_*.cpp, each run by CTest for a bounded time.
function(velorin_discover_fuzzers root)
  if(NOT VELORIN_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  file(GLOB fuzzers CONFIGURE_DEPENDS ${root}/fuzz_*.cpp)
  velorin_precompiled_owner(velorin_fuzz_pch LINK velorin_pages OPTIONS -fsanitize=fuzzer
    HEADERS VELORIN_PCH_CORE VELORIN_PCH_QUICK)
  foreach(src IN LISTS fuzzers)
    get_filename_component(base ${src} NAME_WE)
    # The sources a target exercises ("// fuzz-covers: src/a.cpp src/b.cpp") are compiled into
    # it with the fuzzer's coverage instrumentation, so coverage guides the search inside the
    # code under test; their copies in the layer libraries are then never pulled in.
    file(STRINGS ${src} covers REGEX "^// fuzz-covers: ")
    if(NOT covers)
      message(FATAL_ERROR "${src}: no fuzz-covers line names the sources it exercises, so they would run uninstrumented")
    endif()
    set(covered)
    foreach(line IN LISTS covers)
      string(REGEX REPLACE "^// fuzz-covers: " "" line "${line}")
      separate_arguments(paths UNIX_COMMAND "${line}")
      foreach(path IN LISTS paths)
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${path})
          message(FATAL_ERROR "${src}: fuzz-covers names ${path}, which does not exist")
        endif()
        list(APPEND covered ${CMAKE_SOURCE_DIR}/${path})
      endforeach()
    endforeach()
    add_executable(${base} ${src} ${covered})
    target_compile_options(${base} PRIVATE -fsanitize=fuzzer)
    target_link_options(${base} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${base} PRIVATE velorin_pages)
    velorin_reuse_precompiled(${base} velorin_fuzz_pch)
    set(corpus ${root}/corpus/${base})
    set(args -max_total_time=15 -rss_limit_mb=2048 -timeout=10)
    # With shared layers a covered file is in the target and in its layer library: the same
    # definitions twice, the target's winning. ASan then reports only copies that differ in size.
    set(asan detect_leaks=0:detect_odr_violation=1)
    if(EXISTS ${corpus})
      set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${base})
      add_test(NAME fuzz/${base} COMMAND ${VELORIN_OWN_HOME} ${CMAKE_COMMAND} -E env ASAN_OPTIONS=${asan}
        sh -c "mkdir -p '${work}' && exec \"$0\" \"$@\" '${work}' '${corpus}'" $<TARGET_FILE:${base}> ${args})
    else()
      add_test(NAME fuzz/${base} COMMAND ${VELORIN_OWN_HOME} $<TARGET_FILE:${base}> ${args})
    endif()
    set_tests_properties(fuzz/${base} PROPERTIES TIMEOUT 120 LABELS fuzz
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=${asan}")
  endforeach()
endfunction()

# Benchmarks: bench/<name>/*.cpp become the executable bench_<name> (release preset).
# KIT <folder> <library>: that folder holds shared code, built as <library>, which every
# benchmark links instead of being one.
function(velorin_discover_benchmarks root)
  cmake_parse_arguments(B "" "" "KIT" ${ARGN})
  set(kit_library velorin_testkit)
  set(kit_folder)
  if(B_KIT)
    list(GET B_KIT 0 kit_folder)
    list(GET B_KIT 1 kit_library)
  endif()
  # a header of their own: Qt Test's per-folder defines differ from the tests' header
  velorin_precompiled_owner(velorin_bench_pch LINK ${kit_library}
    HEADERS VELORIN_PCH_CORE VELORIN_PCH_QUICK VELORIN_PCH_TESTS)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${root}/*)
  foreach(dir IN LISTS dirs)
    get_filename_component(name ${dir} NAME)
    if(IS_DIRECTORY ${dir} AND NOT name STREQUAL "${kit_folder}")
      file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
      if(sources)
        add_executable(bench_${name} ${sources})
        target_link_libraries(bench_${name} PRIVATE ${kit_library})
        velorin_reuse_precompiled(bench_${name} velorin_bench_pch)
        velorin_check_program_symbols(bench_${name})
        # Every benchmark answers --help with its usage and exit 0, and refuses an option it does
        # not know, instead of running for minutes with its defaults.
        if(VELORIN_TESTS)
          add_test(NAME bench/${name}/options COMMAND sh -c
            "out=$(\"$0\" --help) || exit 1; case \"$out\" in \"usage: $1\"*) ;; *) echo \"$out\"; exit 1 ;; esac; \"$0\" --no-such-option 2>/dev/null; [ $? = 64 ]"
            $<TARGET_FILE:bench_${name}> bench_${name})
          set_tests_properties(bench/${name}/options PROPERTIES TIMEOUT 60 LABELS bench
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
        endif()
      endif()
    endif()
  endforeach()
endfunction()
