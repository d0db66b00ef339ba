quenby_bench(attachments_count_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/attachments_count_bench.cpp
  LINKS quenby_preferences Qt6::Widgets)
