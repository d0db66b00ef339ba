quenby_bench(oneline_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/oneline_bench.cpp
  LINKS quenby_editors_reminder)
