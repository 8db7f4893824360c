# Build helpers.
#
# The utility library is one source compiled twice: "_n" is the narrow build
# (text is code page 932 bytes in std::string, TW_NARROW=1) linked into
# meshpage, "_w" the UTF-16 build (std::u16string) linked into pagelift.
# Each library module is its own pair of static libraries so that a module and
# its tests build on their own.

# Narrow code keeps its Japanese literals as code page 932 bytes. The
# options stay with the sources that need them (PRIVATE): a source compiled
# with them cannot include headers whose literals code page 932 cannot hold
# (<chrono> has "\u00b5s").
set(TW_NARROW_OPTIONS -finput-charset=UTF-8 -fexec-charset=CP932)
if(TW_FUZZ)
  # clang takes no -fexec-charset other than UTF-8: the fuzz build keeps the
  # narrow build's few Japanese literals (messages and log texts) as UTF-8.
  # No parser compares input against one, so the targets fuzz the same code.
  set(TW_NARROW_OPTIONS)
endif()

# tw_narrow_text(<target>): every source of the target in code page 932
# (the library's narrow builds, the narrow test programs).
function(tw_narrow_text target)
  target_compile_options(${target} PRIVATE ${TW_NARROW_OPTIONS})
endfunction()

# tw_narrow_sources(<source>...): the sources among these that hold text
# beyond ASCII (a byte from 0x80 up, or a \u or \U escape) in code page 932;
# pure ASCII sources are compiled as they are. For meshpage's own libraries
# and programs. A header's literals are compiled with the source that
# includes it, so headers keep their literals ASCII (checked by the
# structure test).
function(tw_narrow_sources)
  foreach(src ${ARGN})
    file(READ ${src} hex HEX)
    string(REGEX MATCH "^(..)*[89a-f]" beyond "${hex}")
    file(STRINGS ${src} escape REGEX "\\\\[uU][0-9a-fA-F]" LIMIT_COUNT 1)
    if(beyond OR escape)
      set_property(SOURCE ${src} APPEND PROPERTY COMPILE_OPTIONS ${TW_NARROW_OPTIONS})
    endif()
  endforeach()
endfunction()

# tw_dual_library(<name> DIR <folder> [DEPS <dual modules>] [LINK <targets>])
function(tw_dual_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS;LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  foreach(v n w)
    add_library(${name}_${v} STATIC ${srcs})
    target_include_directories(${name}_${v} PUBLIC ${PROJECT_SOURCE_DIR})
    if(v STREQUAL "n")
      target_compile_definitions(${name}_${v} PUBLIC TW_NARROW=1)
      tw_narrow_text(${name}_${v})
    else()
      target_compile_definitions(${name}_${v} PUBLIC TW_NARROW=0)
    endif()
    foreach(d ${A_DEPS})
      target_link_libraries(${name}_${v} PUBLIC ${d}_${v})
    endforeach()
    target_link_libraries(${name}_${v} PUBLIC ${A_LINK})
  endforeach()
endfunction()

# tw_narrow_library(<name> DIR <folder> [LINK <targets>]): meshpage code.
function(tw_narrow_library name)
  cmake_parse_arguments(A "" "DIR" "LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LINK})
  tw_narrow_sources(${srcs})
endfunction()

# tw_dual_test(<name> DIR <folder> DEPS <dual modules> [LINK <targets>]):
# the same test sources against both library builds.
function(tw_dual_test name)
  cmake_parse_arguments(A "" "DIR" "DEPS;LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  foreach(v n w)
    add_executable(test_${name}_${v} ${srcs})
    foreach(d ${A_DEPS})
      target_link_libraries(test_${name}_${v} PRIVATE ${d}_${v})
    endforeach()
    target_link_libraries(test_${name}_${v} PRIVATE ${A_LINK} tw_testsupport tw_home_guard GTest::gtest_main)
    if(v STREQUAL "n")
      tw_narrow_text(test_${name}_${v})
    endif()
    add_test(NAME ${name}_${v} COMMAND test_${name}_${v})
    tw_isolate_test(${name}_${v})
  endforeach()
endfunction()

# tw_test(<name> DIR <folder> LINK <targets> [NARROW] [SHARDS <n>]): one test
# program; NARROW for tests of narrow code, whose literals are code page 932
# bytes. SHARDS splits a long program's tests into n CTest tests
# (<name>_1of<n> ...) that run at once, each its own share of the cases
# (GoogleTest's sharding), so one program does not hold up the whole run.
function(tw_test name)
  cmake_parse_arguments(A "NARROW" "DIR;SHARDS" "LINK" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  add_executable(test_${name} ${srcs})
  if(A_NARROW)
    tw_narrow_text(test_${name})
  endif()
  target_link_libraries(test_${name} PRIVATE ${A_LINK} tw_testsupport tw_home_guard GTest::gtest_main)
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND test_${name})
    tw_isolate_test(${name})
    return()
  endif()
  math(EXPR last "${A_SHARDS} - 1")
  foreach(k RANGE ${last})
    math(EXPR shown "${k} + 1")
    set(shard ${name}_${shown}of${A_SHARDS})
    add_test(NAME ${shard} COMMAND test_${name})
    set_property(TEST ${shard} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${A_SHARDS} GTEST_SHARD_INDEX=${k})
    tw_isolate_test(${shard})
  endforeach()
endfunction()

# tw_isolate_test(<test>): the test runs with HOME, the XDG folders, TMPDIR and
# the TARNWELL_* variables pointed into a scratch folder of its own under the
# build folder, made empty before every test run (fixture tw_test_scratch), so
# no test reaches the user's real folders. tests/support/home_guard_register.cpp
# sets the same layout for a test program started by hand.
set(TW_TEST_SCRATCH ${CMAKE_BINARY_DIR}/test-scratch)
function(tw_isolate_test name)
  set(root ${TW_TEST_SCRATCH}/${name})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
    TW_TEST_SCRATCH=${root}
    HOME=${root}/home
    XDG_CONFIG_HOME=${root}/home/.config
    XDG_DATA_HOME=${root}/home/.local/share
    XDG_CACHE_HOME=${root}/home/.cache
    XDG_STATE_HOME=${root}/home/.local/state
    XDG_RUNTIME_DIR=${root}/run
    TMPDIR=${root}/tmp
    TARNWELL_COMMON_DOCUMENTS=${root}/docs
    TARNWELL_REGISTRY_FILE=${root}/registry.reg
    TARNWELL_OPENER=${root}/no-opener)
  set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED tw_test_scratch)
  set_property(GLOBAL APPEND PROPERTY TW_ISOLATED_TESTS ${name})
endfunction()
