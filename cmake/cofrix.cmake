find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

option(COFRIX_UNITY "Compile the test programs a few files at a time" ON)

# cofrix_wx_pch(TARGET): wxWidgets' headers precompiled once for TARGET and for everything that links it.
function(cofrix_wx_pch target)
  target_precompile_headers(${target} PUBLIC $<$<COMPILE_LANGUAGE:CXX>:<wx/wx.h$<ANGLE-R>>)
endfunction()

# cofrix_library(NAME DIR dir [DIRS more...] [DEPS ...]): a static library of every .cpp and .c in the folders
# (not recursive). Nothing is defined while the folders hold no source yet.
function(cofrix_library name)
  cmake_parse_arguments(ARG "" "DIR" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(d ${ARG_DIR} ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
endfunction()

# cofrix_test(NAME DIR dir [DEPS ...] [LABELS ...] [XVFB] [NO_UNITY]): one GoogleTest program of every .cpp in
# dir; NO_UNITY compiles its files one by one (for folders whose files define clashing helpers).
function(cofrix_test name)
  cmake_parse_arguments(ARG "XVFB;NO_UNITY" "DIR" "DEPS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  # A few test files at a time share one compile.
  if(COFRIX_UNITY AND NOT ARG_NO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
    # Fixtures in anonymous namespaces are fine one file at a time; gcc warns once files share a compile.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  target_compile_definitions(${name} PRIVATE
    COFRIX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" COFRIX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    COFRIX_DATA_DIR="${COFRIX_DATA_DIR}")
  if("gui" IN_LIST ARG_LABELS)
    # Each window test program gets an X server of its own: focus, clicks and the clipboard of one never reach
    # another, so they run side by side.
    add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tools/xvfb-test.sh $<TARGET_FILE:${name}> --gtest_brief=1)
  else()
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  endif()
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR} TIMEOUT 1200)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# cofrix_fuzzer(NAME SOURCE... [DEPS ...]): one libFuzzer target (COFRIX_FUZZ builds only). Its sources define
# LLVMFuzzerTestOneInput and FuzzSeeds (tests/fuzz/FuzzTarget.h); tools/fuzz.sh runs every target listed in
# fuzzers.txt of the build folder.
function(cofrix_fuzzer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE cofrix_fuzz_support ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY COFRIX_FUZZERS ${name})
endfunction()

function(cofrix_write_fuzzer_list)
  get_property(fuzzers GLOBAL PROPERTY COFRIX_FUZZERS)
  list(JOIN fuzzers "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzzers.txt CONTENT "${lines}\n")
endfunction()
if(COFRIX_FUZZ OR COFRIX_SANITIZE_FUZZ)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL cofrix_write_fuzzer_list)
endif()
