quenby_bench(attachments_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/attachments_bench.cpp
  LINKS quenby_model)
