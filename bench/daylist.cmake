quenby_bench(daylist_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/daylist_bench.cpp
  LINKS quenby_views_day_list Qt6::Widgets)
