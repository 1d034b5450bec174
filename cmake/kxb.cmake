include(GoogleTest)

# Where the private MariaDB server of a test run keeps its state and socket.
set(KXB_TEST_DB_DIR ${CMAKE_BINARY_DIR}/test-db CACHE INTERNAL "")

# kxb_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [DATABASE])
# One GoogleTest executable, registered with CTest test by test so ctest -j spreads them.
# DATABASE: the tests need the private MariaDB server of the run. CTest starts it once
# through the kxb_database fixture and passes its folder in KXB_TEST_DB_DIR.
function(kxb_add_test)
  if(NOT KXB_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "DATABASE" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # An empty LABELS value would vanish from the list and shift every property after it.
  set(props TIMEOUT 120)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_DATABASE)
    list(APPEND props FIXTURES_REQUIRED kxb_database ENVIRONMENT KXB_TEST_DB_DIR=${KXB_TEST_DB_DIR})
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 30 PROPERTIES ${props})
endfunction()
