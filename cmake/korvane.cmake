# Helpers that keep the per-folder CMakeLists.txt files one line long, and what makes the
# three CI builds fast for every folder alike.
include(GoogleTest)
include(CheckLinkerFlag)

# lld links the test binaries, with their debug information, several times faster than the
# default linker; used wherever it is installed (scripts/setup installs it).
option(KORVANE_LLD "Link with lld when it is installed" ON)
if(KORVANE_LLD)
  check_linker_flag(CXX "-fuse-ld=lld" KORVANE_HAS_LLD)
  if(KORVANE_HAS_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Jobs at once by the machine's memory as well as its cores: under the sanitizers a combined
# unit takes up to 3.5 GB to compile and a binary up to 5 GB to link, so Ninja's default of
# two more jobs than cores runs a machine of many cores out of memory. Links get a pool of their
# own so that a few of them beside the compiles stay within it.
cmake_host_system_information(RESULT korvane_memory_mib QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR korvane_compile_jobs "(${korvane_memory_mib} - 4096) / 2048")
math(EXPR korvane_link_jobs "${korvane_memory_mib} / 10240")
foreach(jobs korvane_compile_jobs korvane_link_jobs)
  if(${jobs} LESS 1)
    set(${jobs} 1)
  endif()
endforeach()
set_property(GLOBAL PROPERTY JOB_POOLS korvane_compile=${korvane_compile_jobs} korvane_link=${korvane_link_jobs})
set(CMAKE_JOB_POOL_COMPILE korvane_compile)
set(CMAKE_JOB_POOL_LINK korvane_link)

# Every test file includes GoogleTest; one precompiled header, made once and shared by all
# test binaries, saves parsing it (and the standard headers below) in each of them.
# KORVANE_PCH=OFF checks that each test file includes what it uses.
option(KORVANE_PCH "Precompile the headers every test includes" ON)
if(KORVANE_PCH)
  set(pch_source "${CMAKE_BINARY_DIR}/korvane_test_pch.cpp")
  if(NOT EXISTS "${pch_source}")
    file(WRITE "${pch_source}" "// The translation unit of the tests' shared precompiled header.\n")
  endif()
  add_library(korvane_test_pch OBJECT "${pch_source}")
  target_link_libraries(korvane_test_pch PRIVATE GTest::gmock GTest::gtest)
  target_precompile_headers(korvane_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h>
    <algorithm> <atomic> <chrono> <cstdint> <functional> <map> <memory> <optional> <string>
    <string_view> <thread> <unordered_map> <utility> <vector>)
  # ccache caches files built with a precompiled header only when told that its macros and
  # time stamps may be trusted; the rest of the configured sloppiness is kept.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(KORVANE_TEST_LAUNCHER "${CMAKE_COMMAND}" -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_ctime,include_file_mtime"
        ${CMAKE_CXX_COMPILER_LAUNCHER})
    set_target_properties(korvane_test_pch PROPERTIES CXX_COMPILER_LAUNCHER "${KORVANE_TEST_LAUNCHER}")
  endif()
endif()

# Each library and test folder compiles as a few combined units instead of one per file:
# most of a file's compile time goes to parsing the same headers and instantiating the same
# templates and inline functions (the standard library's, the engine's, GoogleTest's) that its
# neighbours generate again. Files of one folder then share one scope: names in their unnamed
# namespaces must differ (a helper two files need goes in a header of the folder; a test file
# whose helpers would clash keeps them in a namespace named after the file). A file compiled
# alone costs nearly as much as a unit of eight, so korvane_test's SEPARATE list is for a file
# that truly cannot share; KORVANE_UNITY=OFF builds every file alone.
option(KORVANE_UNITY "Compile the files of each folder in combined units" ON)
set(KORVANE_UNITY_BATCH 8 CACHE STRING "Files per combined unit")
function(korvane_unity target)
  if(KORVANE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KORVANE_UNITY_BATCH})
  endif()
endfunction()

# The test binaries with a label in KORVANE_THREAD_LABELS, the ones CI runs under
# ThreadSanitizer: `cmake --build --preset tsan --target korvane_thread_tests` builds them and
# what they link, and nothing else.
set(KORVANE_THREAD_LABELS stress threads)
add_custom_target(korvane_thread_tests)

# Adds every folder below `root` that carries a CMakeLists.txt.
function(korvane_add_folders root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${root}/*/CMakeLists.txt")
  list(SORT lists)
  foreach(list_file IN LISTS lists)
    get_filename_component(dir "${list_file}" DIRECTORY)
    add_subdirectory("${dir}")
  endforeach()
endfunction()

# Target name from a folder path: src/engine/core -> korvane_engine_core.
function(korvane_folder_name out prefix)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "^(src|tests|bench)/" "" rel "${rel}")
  string(REPLACE "/" "_" rel "${rel}")
  set(${out} "${prefix}${rel}" PARENT_SCOPE)
endfunction()

# korvane_library(DEPS <targets...>): one library from the folder's sources,
# named after the folder, with src/ on its include path.
function(korvane_library)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  korvane_folder_name(name "korvane_")
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${name} STATIC ${sources})
    korvane_unity(${name})
    # In a combined unit every file but the first reads as an included one, so GCC's warning
    # about a type of an unnamed namespace inside another type (meant for headers) fires on
    # ordinary source files.
    if(KORVANE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# korvane_test(DEPS <targets...> [LABELS <labels...>] [SEPARATE <files...>] [PROPERTIES <test properties...>]): one
# GoogleTest binary per test folder, registered with ctest. Tests carry the label "unit"
# unless told otherwise. SEPARATE files compile alone, outside the combined units.
function(korvane_test)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS;SEPARATE;PROPERTIES" ${ARGN})
  korvane_folder_name(name "test_")
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # A test binary is not a product: linked at a fixed address it has no run-time relocations to
  # apply, which under the sanitizers takes a good part of every one of its thousands of starts
  # (one per test), and it comes out a quarter smaller.
  target_link_options(${name} PRIVATE -no-pie)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  if(TARGET korvane_test_pch)
    target_precompile_headers(${name} REUSE_FROM korvane_test_pch)
    if(KORVANE_TEST_LAUNCHER)
      set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${KORVANE_TEST_LAUNCHER}")
    endif()
  endif()
  korvane_unity(${name})
  if(KORVANE_UNITY)
    foreach(file IN LISTS ARG_SEPARATE)
      set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/${file}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  foreach(label IN LISTS ARG_LABELS)
    if(label IN_LIST KORVANE_THREAD_LABELS)
      add_dependencies(korvane_thread_tests ${name})
      break()
    endif()
  endforeach()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
  # gtest_discover_tests keeps only the first of several labels; the folder's label
  # property gives every discovered test all of them.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
endfunction()

# korvane_bench(<name> <sources...> DEPS <targets...>): a Google Benchmark program. The ASan build
# (the one CI builds everything in) only compiles a benchmark's sources, so they keep building,
# without linking forty large sanitized programs nobody runs.
function(korvane_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(KORVANE_SANITIZE)
    add_library(bench_${name} OBJECT ${ARG_UNPARSED_ARGUMENTS})
  else()
    add_executable(bench_${name} ${ARG_UNPARSED_ARGUMENTS})
  endif()
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
