# Shared build rules of the project's libraries, tests and benchmarks.

set(WEXA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wnon-virtual-dtor -Wno-missing-field-initializers)

# wexa_library(NAME SOURCES... [LINKS libs...])
function(wexa_library name)
  cmake_parse_arguments(W "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${W_SOURCES})
  target_compile_options(${name} PRIVATE ${WEXA_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC WEXA_VERSION="${PROJECT_VERSION}")
  target_link_libraries(${name} PUBLIC ${W_LINKS})
endfunction()

# wexa_test(NAME SOURCES... [LINKS libs...])
# Every test needs the private PostgreSQL cluster started by the pg fixture;
# The test main runs every test on the offscreen platform.
function(wexa_test name)
  cmake_parse_arguments(W "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${W_SOURCES})
  target_compile_options(${name} PRIVATE ${WEXA_WARNINGS})
  target_link_libraries(${name} PRIVATE wexa_testsupport ${W_LINKS})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST
    PROPERTIES FIXTURES_REQUIRED pg TIMEOUT 600)
endfunction()

# wexa_bench(NAME SOURCES... [LINKS libs...])
function(wexa_bench name)
  cmake_parse_arguments(W "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${W_SOURCES})
  target_compile_options(${name} PRIVATE ${WEXA_WARNINGS})
  target_link_libraries(${name} PRIVATE wexa_testsupport ${W_LINKS})
endfunction()
