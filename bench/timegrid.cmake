quenby_bench(timegrid_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/timegrid_bench.cpp
  LINKS quenby_views_week_grid quenby_views_day_grid Qt6::Widgets)
