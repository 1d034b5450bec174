include(GoogleTest)

# Where the private MariaDB server of a test run keeps its state and socket.
set(KXB_TEST_DB_DIR ${CMAKE_BINARY_DIR}/test-db CACHE INTERNAL "")
# Where the private Samba server of a test run keeps its configuration, shares and port.
set(KXB_TEST_SMB_DIR ${CMAKE_BINARY_DIR}/test-smb CACHE INTERNAL "")

# Test code is compiled with line tables only in RelWithDebInfo (-g1: backtraces and
# breakpoints by line, no locals): full debug info for the tests' many assertion expansions
# cost a third of their compile time. It is also optimised with -Og instead of -O2: the
# tests' own code runs for microseconds beside the libraries it calls (which keep -O2 -g),
# and -O2 on GoogleTest's expansions cost a further third. A Debug build gives tests -g -O0.
set(KXB_TEST_COMPILE_OPTIONS $<$<CONFIG:RelWithDebInfo>:-g1> $<$<CONFIG:RelWithDebInfo>:-Og>)
# GCC 12 loses the system-header mark of code that comes from a precompiled header, so it
# reports its known false positives inside <string>'s inlined operator+ (a memcpy "out of
# bounds" of the short-string buffer) in every test that appends to a string. Built without
# the precompiled header the tests compile with these warnings on, clean.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
  list(APPEND KXB_TEST_COMPILE_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# The headers most tests compile first (GoogleTest, the standard library's most used), parsed
# once into one precompiled header that every test executable reuses. Reuse needs the same
# compile flags, so its owner is itself a test-like executable (PIE, GoogleTest's definitions).
# Each test still includes what it uses: -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without.
# Rarely used heavy headers (gmock, <filesystem>) stay out: loading a bigger header costs
# every test.
function(kxb_test_precompiled_headers)
  if(TARGET kxb_test_pch)
    return()
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kxb_test_pch.cpp CONTENT "// Owner of the tests' precompiled header.\n")
  add_executable(kxb_test_pch EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/kxb_test_pch.cpp)
  target_link_libraries(kxb_test_pch PRIVATE GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_options(kxb_test_pch PRIVATE ${KXB_TEST_COMPILE_OPTIONS})
  target_precompile_headers(kxb_test_pch PRIVATE
    <gtest/gtest.h>
    <algorithm> <atomic> <chrono> <condition_variable> <cstring> <functional> <map> <memory>
    <mutex> <optional> <set> <sstream> <string> <thread> <unordered_map> <vector>
    <boost/intrusive_ptr.hpp>)
endfunction()

# kxb_add_test(NAME name SOURCES ... LIBS ... [LABELS ...] [DATABASE] [SHARES])
# One GoogleTest executable, registered with CTest test by test so ctest -j spreads them.
# DATABASE: the tests need the private MariaDB server of the run. CTest starts it once
# through the kxb_database fixture and passes its folder in KXB_TEST_DB_DIR.
# SHARES: the tests need the private smbd of the run (scripts/kxb-test-smbd), started once
# through the kxb_shares fixture; its folder is compiled in as KXB_TEST_SMB_DIR.
function(kxb_add_test)
  if(NOT KXB_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "DATABASE;SHARES" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_options(${T_NAME} PRIVATE ${KXB_TEST_COMPILE_OPTIONS})
  kxb_test_precompiled_headers()
  target_precompile_headers(${T_NAME} REUSE_FROM kxb_test_pch)
  # An empty LABELS value would vanish from the list and shift every property after it.
  set(props TIMEOUT 120)
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_DATABASE)
    list(APPEND props ENVIRONMENT KXB_TEST_DB_DIR=${KXB_TEST_DB_DIR})
  endif()
  # One fixture name only: test discovery flattens list values. The shares' fixture needs
  # the database's, so it brings the database along and keeps it until smbd has stopped.
  if(T_SHARES)
    list(APPEND props FIXTURES_REQUIRED kxb_shares)
    target_compile_definitions(${T_NAME} PRIVATE KXB_TEST_SMB_DIR="${KXB_TEST_SMB_DIR}")
  elseif(T_DATABASE)
    list(APPEND props FIXTURES_REQUIRED kxb_database)
  endif()
  # Listed when CTest starts, not after each link: the build runs no test binary.
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 30 PROPERTIES ${props})
endfunction()

# ---- subsystems: a local library, its plug-in and their tests ---------------------------
#
# A subsystem folder (mn/plugins/X or kxb/plugins/X) holds its local library under Local/
# (include/, src/, testing/include/, tests/) and its plug-in's operators under Operators/.
# The three functions below are all its CMakeLists.txt needs besides the lists of sources.

# kxb_add_local_library(NAME name SOURCES ... [LIBS ...])
# The shared local library lib<name>.so. Its headers (Local/include) are public; failed checks
# inside it name it. LIBS: further libraries it links publicly (another subsystem's local library).
function(kxb_add_local_library)
  cmake_parse_arguments(L "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_library(${L_NAME} SHARED ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/Local/include)
  target_link_libraries(${L_NAME} PUBLIC kxbfunctionality kxbmessage kxbdb kxbcore Boost::thread ${L_LIBS})
  target_compile_definitions(${L_NAME} PRIVATE KXB_COMPONENT="${L_NAME}")
  set_property(GLOBAL APPEND PROPERTY KXB_LOCAL_LIBRARIES lib${L_NAME}.so)
  set_property(GLOBAL APPEND PROPERTY KXB_RUN_LIBRARIES ${L_NAME})
  # Sample data and comparisons that the subsystem's tests share (header only), when there are any.
  if(KXB_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/Local/testing/include)
    add_library(${L_NAME}_testing INTERFACE)
    target_include_directories(${L_NAME}_testing INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/Local/testing/include)
    target_link_libraries(${L_NAME}_testing INTERFACE ${L_NAME})
  endif()
endfunction()

# kxb_add_plugin(NAME name LOCAL local SOURCES ... [LIBS ...])
# The plug-in <name>.so that the host loads with dlopen, linked to its local library. Its
# operators register themselves when it is loaded. Sources under Operators/ include each
# other by bare name.
function(kxb_add_plugin)
  cmake_parse_arguments(P "" "NAME;LOCAL" "SOURCES;LIBS" ${ARGN})
  add_library(${P_NAME} MODULE ${P_SOURCES})
  set_target_properties(${P_NAME} PROPERTIES PREFIX "" OUTPUT_NAME ${P_NAME})
  target_include_directories(${P_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/Operators)
  target_link_libraries(${P_NAME} PRIVATE ${P_LOCAL} kxbcontrol kxbmessage kxbfunctionality kxbdb kxbcore ${P_LIBS})
  target_compile_definitions(${P_NAME} PRIVATE KXB_COMPONENT="${P_NAME}")
  set_property(GLOBAL APPEND PROPERTY KXB_PLUGINS ${P_NAME}.so)
  set_property(GLOBAL APPEND PROPERTY KXB_RUN_LIBRARIES ${P_NAME})
endfunction()

# kxb_add_plugin_test(NAME name PLUGIN plugin SOURCES ... [LIBS ...] [DATABASE] [SHARES] [END_TO_END])
# A test of a plug-in's operators: the real <plugin>.so is loaded from the build's lib folder
# (KXB_PLUGIN_DIR). END_TO_END: through the real kxbagent and kxbctl (KXB_AGENT_BINARY,
# KXB_CTL_BINARY, KXB_EXAMPLE_CONFIG), with the host's test helpers. SHARES: as for kxb_add_test.
function(kxb_add_plugin_test)
  if(NOT KXB_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "DATABASE;SHARES;END_TO_END" "NAME;PLUGIN" "SOURCES;LIBS" ${ARGN})
  set(libs ${T_LIBS} kxbcontrol_testing)
  if(T_DATABASE)
    list(APPEND libs kxbdb_testing)
    set(database DATABASE)
  endif()
  if(T_END_TO_END)
    list(APPEND libs kxbagenttesting)
  endif()
  if(T_SHARES)
    set(shares SHARES)
  endif()
  kxb_add_test(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS ${libs} ${database} ${shares})
  target_compile_definitions(${T_NAME} PRIVATE KXB_PLUGIN_DIR="${CMAKE_LIBRARY_OUTPUT_DIRECTORY}")
  add_dependencies(${T_NAME} ${T_PLUGIN})
  if(T_END_TO_END)
    target_compile_definitions(${T_NAME} PRIVATE
      KXB_AGENT_BINARY="$<TARGET_FILE:kxbagent>" KXB_CTL_BINARY="$<TARGET_FILE:kxbctl>"
      KXB_EXAMPLE_CONFIG="${PROJECT_SOURCE_DIR}/host/agent/examples/kxbagent.xml")
    add_dependencies(${T_NAME} kxbagent kxbctl)
  endif()
endfunction()

# kxb_check_plugin_links(dir ...)
# Stops the configuration when a target of one plug-in's folder (the plug-in, its local
# library, its tests) links an archive made in another plug-in's folder: code two plug-ins
# need lives in a host library.
function(kxb_check_plugin_links)
  foreach(dir ${ARGN})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT libraries)
        continue()
      endif()
      foreach(library ${libraries})
        if(NOT TARGET ${library})
          continue()
        endif()
        get_target_property(type ${library} TYPE)
        get_target_property(home ${library} SOURCE_DIR)
        if(NOT type STREQUAL "STATIC_LIBRARY" OR NOT home)
          continue()
        endif()
        foreach(other ${ARGN})
          if(NOT other STREQUAL dir AND home STREQUAL other)
            message(FATAL_ERROR "${target} (${dir}) links ${library}, an archive of ${other}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endfunction()
