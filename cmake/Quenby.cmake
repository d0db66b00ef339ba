# Shared build helpers: one library per folder, one test program per test folder.

set(QUENBY_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# quenby_library(<target> [SOURCES files...] [LINKS targets...])
# Without SOURCES, every .cpp of the folder belongs to the library.
function(quenby_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${QUENBY_WARNINGS})
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS QUENBY_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${target} PUBLIC ${ARG_LINKS})
endfunction()

# quenby_tests(<target> [LINKS targets...] [SOURCES files...])
# Every .cpp of the folder is a test source unless SOURCES is given. Tests run
# headless, each with its own temporary XDG folders (see tests/support).
function(quenby_tests target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${QUENBY_WARNINGS})
  # Fixtures are found from the source tree, not from __FILE__, whose form depends on the compiler's command line.
  target_compile_definitions(${target} PRIVATE QUENBY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE quenby_test_support ${ARG_LINKS})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# quenby_bench(<target> SOURCES files... LINKS targets...)
function(quenby_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${QUENBY_WARNINGS})
  target_link_libraries(${target} PRIVATE benchmark::benchmark ${ARG_LINKS})
endfunction()
