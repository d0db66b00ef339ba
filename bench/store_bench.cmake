quenby_bench(store_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/store_generator.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_generator.h
  LINKS quenby_platform_calendarstore Qt6::Core)
