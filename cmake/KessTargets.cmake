# kess_library(<name> [DEPS <targets...>])
# A static library from every .cpp of the calling folder. Public headers live in
# the top-level include/ (and client/include/ for the client); each folder's own
# private headers sit beside its sources.
function(kess_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(EMBERMOOR_POOL_USE_NEW)
    target_compile_definitions(${name} PUBLIC KESS_POOL_USE_NEW=1)
  endif()
endfunction()

# kess_test_folder(<library> [GUI])
# One GoogleTest executable per test_*.cpp of the calling folder, linked with the
# library under test and the shared test support. With GUI the tests run inside
# a real wx application (they need a display: the test command uses Xvfb).
function(kess_test_folder library)
  cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(exe ${folder}_${stem})
    add_executable(${exe} ${src})
    target_include_directories(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    set(lock "")
    if(ARG_GUI OR src MATCHES "/test_gui_[^/]*$")
      # Runs with LeakSanitizer on, like every test; the toolkit's own
      # allocations are suppressed by tests/support/lsan.supp (read through
      # gui_test_main.cpp).
      target_link_libraries(${exe} PRIVATE ${library} kess_test_support_gui ${ARG_DEPS})
      # All GUI tests share one X display; those that use its clipboard must
      # not run at the same time as each other.
      file(READ ${src} content)
      if(content MATCHES "[Cc]lipboard")
        set(lock "x_display_clipboard")
      endif()
      # Tests that read pixels back from the screen get an X server of their
      # own, so that no other test's window can cover what they read.
      if(content MATCHES "XGetImage")
        set_property(TARGET ${exe} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tools/own-xvfb.sh)
      endif()
    else()
      target_link_libraries(${exe} PRIVATE ${library} kess_test_support_main ${ARG_DEPS})
    endif()
    set(props TIMEOUT 300)
    if(lock)
      list(APPEND props RESOURCE_LOCK ${lock})
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                         PROPERTIES ${props}
                         TEST_PREFIX "${folder}.")
  endforeach()

  # Fuzz entries: fuzz_<name>.cpp joins the test whose file name is the
  # longest prefix of its own (fuzz_kess_http_receive_server.cpp joins
  # test_kess_http_receive.cpp).
  file(GLOB fuzzers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_*.cpp)
  foreach(src IN LISTS fuzzers)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "^fuzz_" "" name ${stem})
    set(test_exe "")
    set(best 0)
    foreach(test_src IN LISTS tests)
      get_filename_component(test_stem ${test_src} NAME_WE)
      string(REGEX REPLACE "^test_(gui_)?" "" base ${test_stem})
      string(LENGTH "${base}" length)
      string(FIND "${name}" "${base}" at)
      if(at EQUAL 0 AND length GREATER best)
        set(best ${length})
        set(test_exe ${folder}_${test_stem})
      endif()
    endforeach()
    if(NOT test_exe)
      message(FATAL_ERROR "${src}: no test_*.cpp beside it whose name begins its own")
    endif()
    kess_fuzz_entry(${name} ${src} ${test_exe} ${library} ${ARG_DEPS})
  endforeach()
endfunction()

# kess_fuzz_entry(<name> <source> <test executable> <libraries...>)
# A libFuzzer entry point (LLVMFuzzerTestOneInput in <source>), used twice:
#  - in the unit test, renamed kess_fuzz_<name> so that several entries can
#    share one test, plus a generated test "fuzz_corpus.<name>" that runs it
#    over every file of the committed seed corpus fuzz_corpus/<name>/ beside
#    the source (seeds and every past crash);
#  - with clang and EMBERMOOR_FUZZ, a libFuzzer program fuzz_<name>, listed
#    for tools/fuzz.sh in <build>/fuzz/<name>.txt (program, then seed folder).
function(kess_fuzz_entry name src test_exe)
  set(libraries ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_corpus/${name})
  if(NOT IS_DIRECTORY ${corpus})
    message(FATAL_ERROR "${src}: its seed corpus ${corpus} is missing")
  endif()

  add_library(kess_fuzz_object_${name} OBJECT ${src})
  target_compile_definitions(kess_fuzz_object_${name} PRIVATE LLVMFuzzerTestOneInput=kess_fuzz_${name})
  target_include_directories(kess_fuzz_object_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(kess_fuzz_object_${name} PRIVATE ${libraries})
  set(replay ${CMAKE_CURRENT_BINARY_DIR}/fuzz_replay_${name}.cpp)
  configure_file(${PROJECT_SOURCE_DIR}/tests/support/fuzz_replay.cpp.in ${replay} @ONLY)
  target_sources(${test_exe} PRIVATE $<TARGET_OBJECTS:kess_fuzz_object_${name}> ${replay})

  if(EMBERMOOR_FUZZ)
    add_executable(fuzz_${name} ${src})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${libraries})
    add_dependencies(fuzz_programs fuzz_${name})
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz/${name}.txt CONTENT "$<TARGET_FILE:fuzz_${name}>\n${corpus}\n")
  endif()
endfunction()
