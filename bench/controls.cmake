quenby_bench(controls_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_bench.cpp
  LINKS quenby_controls Qt6::Widgets)
