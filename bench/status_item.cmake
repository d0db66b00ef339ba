quenby_bench(status_item_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/status_item_bench.cpp
  LINKS quenby_app)
