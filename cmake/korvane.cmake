# Helpers that keep the per-folder CMakeLists.txt files one line long.
include(GoogleTest)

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
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# korvane_test(DEPS <targets...> [LABELS <labels...>]): one GoogleTest binary per
# test folder, registered with ctest. Tests carry the label "unit" unless told otherwise.
function(korvane_test)
  cmake_parse_arguments(ARG "" "" "DEPS;LABELS" ${ARGN})
  korvane_folder_name(name "test_")
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
  # gtest_discover_tests keeps only the first of several labels; the folder's label
  # property gives every discovered test all of them.
  set_property(DIRECTORY APPEND PROPERTY LABELS ${ARG_LABELS})
endfunction()

# korvane_bench(<name> <sources...> DEPS <targets...>): a Google Benchmark program.
function(korvane_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
