quenby_bench(idle_wakeups_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/idle_wakeups_bench.cpp
  LINKS quenby_platform_foundation Qt6::Core)
target_compile_definitions(idle_wakeups_bench PRIVATE QUENBY_PROGRAM="$<TARGET_FILE:quenby>")
add_dependencies(idle_wakeups_bench quenby)
