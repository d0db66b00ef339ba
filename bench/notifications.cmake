quenby_bench(notifications_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/notifications_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/store_generator.cpp
          ${CMAKE_CURRENT_LIST_DIR}/store_generator.h
          ${PROJECT_SOURCE_DIR}/tests/support/privatebus.cpp
  LINKS quenby_app Qt6::DBus)
