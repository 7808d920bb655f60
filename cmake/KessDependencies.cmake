# Third-party libraries as imported interface targets, their headers marked as
# system headers so that -Werror applies to project code only.
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
# PortAudio's own sound libraries (its development package brings them): the
# client sends their messages to its debug log instead of the terminal.
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(JACK REQUIRED IMPORTED_TARGET jack)
pkg_check_modules(TREMOR REQUIRED IMPORTED_TARGET vorbisidec ogg)

find_program(WX_CONFIG NAMES wx-config REQUIRED)

# kess_wx_import(<target> <components>): an interface target for wxWidgets
# built from wx-config's flags for the given components (e.g. "base" or "core,base").
function(kess_wx_import target components)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${components}
                  OUTPUT_VARIABLE cxxflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${components}
                  OUTPUT_VARIABLE libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(cxxflags UNIX_COMMAND "${cxxflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(incs)
  set(opts)
  foreach(f IN LISTS cxxflags)
    if(f MATCHES "^-I(.*)")
      list(APPEND incs "${CMAKE_MATCH_1}")
    else()
      list(APPEND opts "${f}")
    endif()
  endforeach()
  target_include_directories(${target} SYSTEM INTERFACE ${incs})
  target_compile_options(${target} INTERFACE ${opts})
  target_link_libraries(${target} INTERFACE ${libs})
endfunction()

kess_wx_import(kess::wx_base "base")
kess_wx_import(kess::wx_gui "core,base")

# GoogleTest and Google Benchmark come from Debian's packages.
if(EMBERMOOR_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(EMBERMOOR_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
