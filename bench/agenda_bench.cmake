quenby_bench(agenda_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/agenda_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/store_generator.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_generator.h
  LINKS quenby_agenda Qt6::Core)
