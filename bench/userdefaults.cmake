quenby_bench(userdefaults_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/userdefaults_bench.cpp
  LINKS quenby_platform_foundation)
