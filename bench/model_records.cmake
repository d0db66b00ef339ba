quenby_bench(bench_model_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_records.cpp
  LINKS quenby_model)
