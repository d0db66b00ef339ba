quenby_bench(bench_foundation_dates
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation_dates.cpp
  LINKS quenby_platform_foundation)
