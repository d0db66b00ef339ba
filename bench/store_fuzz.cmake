# Mutated calendar files read by the real store in child processes (see store_fuzz.cpp).
# Configure with -DQUENBY_SANITIZE=ON to build it and the store with AddressSanitizer and
# UndefinedBehaviorSanitizer.
add_executable(store_fuzz ${CMAKE_CURRENT_LIST_DIR}/store_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/store_generator.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/store_generator.h)
target_compile_options(store_fuzz PRIVATE ${QUENBY_WARNINGS})
target_link_libraries(store_fuzz PRIVATE quenby_platform_calendarstore Qt6::Core)
target_compile_definitions(store_fuzz
  PRIVATE QUENBY_STORE_CORPUS="${PROJECT_SOURCE_DIR}/tests/platform/calendarstore/corpus")
add_test(NAME StoreFuzz.SixtySeconds
  COMMAND store_fuzz --seconds 60 --seed 1 --out ${CMAKE_BINARY_DIR}/store_fuzz_findings)
# Its cost starts it first on a fresh tree too, so the suite does not wait a minute for it at the end.
set_tests_properties(StoreFuzz.SixtySeconds PROPERTIES TIMEOUT 300 LABELS fuzz COST 60)
