quenby_bench(month_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/month_bench.cpp
  LINKS quenby_views_month Qt6::Widgets)
