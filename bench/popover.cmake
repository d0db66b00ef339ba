quenby_bench(popover_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/popover_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/store_generator.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_generator.h
  LINKS quenby_popover Qt6::Widgets)
