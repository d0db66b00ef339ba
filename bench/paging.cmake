quenby_bench(paging_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/paging_bench.cpp LINKS quenby_paging Qt6::Widgets)
