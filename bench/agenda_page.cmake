quenby_bench(agenda_page_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/agenda_page_bench.cpp
  LINKS quenby_views_agenda Qt6::Widgets)
