# Shared build helpers: one library per folder, one test program per test folder.

set(QUENBY_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)

# Precompiled headers: every source expands Qt to well over 100,000 lines, so a clean build
# spends most of its time on the same headers. ccache cannot reuse a compile that uses a
# precompiled header, so builds through a compiler launcher (ccache) leave them out by default.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(QUENBY_PCH_DEFAULT OFF)
else()
  set(QUENBY_PCH_DEFAULT ON)
endif()
option(QUENBY_PRECOMPILED_HEADERS "Precompile the Qt headers of the Qt-heavy targets" ${QUENBY_PCH_DEFAULT})

# Precompiles the Qt headers of a target that links Qt Widgets (or, with CORE, only Qt Core),
# and the EXTRA headers.
function(quenby_precompiled_headers target)
  cmake_parse_arguments(ARG "CORE" "" "EXTRA" ${ARGN})
  if(NOT QUENBY_PRECOMPILED_HEADERS)
    return()
  endif()
  set(headers <QtCore/QObject> <QtCore/QString> <QtCore/QList> <QtCore/QHash> <QtCore/QVariant>
              <memory> <functional> <optional> <vector>)
  if(NOT ARG_CORE)
    list(APPEND headers <QtGui/QColor> <QtGui/QFont> <QtGui/QImage> <QtGui/QPainter> <QtWidgets/QWidget>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers} ${ARG_EXTRA})
endfunction()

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
  if("Qt6::Widgets" IN_LIST ARG_LINKS)
    quenby_precompiled_headers(${target})
  endif()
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
  # One precompiled header for every test program: they are compiled alike, so the test
  # support's serves them all.
  if(QUENBY_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM quenby_test_support)
  endif()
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
