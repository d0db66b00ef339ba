quenby_bench(event_page_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/event_page_bench.cpp LINKS quenby_editors_event)
