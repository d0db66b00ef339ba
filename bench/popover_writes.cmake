quenby_bench(popover_writes_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/popover_writes_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/store_generator.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_generator.h
  LINKS quenby_popover Qt6::Widgets)
