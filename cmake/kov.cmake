# Helpers shared by the CMake files of the project.
#
# Sources are gathered by folder: adding a .cpp file to a source folder adds it
# to its target without touching any CMake file.

# kov_sources(<var> <folder>...): every .cpp/.c of the folders (not recursive).
function(kov_sources var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# kov_placeholder(<var>): a library needs at least one source.
function(kov_ensure_sources var name)
  if(NOT ${var})
    set(stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    if(NOT EXISTS ${stub})
      file(WRITE ${stub} "// ${name} has no sources yet\n")
    endif()
    set(${var} ${stub} PARENT_SCOPE)
  endif()
endfunction()

# Precompiled headers (KOV_PCH): the standard library, and GoogleTest for the
# tests, are parsed once instead of in every source. A precompiled header
# holds only system headers, so no project header's macros or includes reach
# a source that did not ask for them. Libraries (-fPIC) and programs (-fPIE)
# each need their own: kovpch_lib and kovpch_test, which the others reuse.
set(KOV_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <deque> <filesystem> <fstream> <functional> <limits>
  <list> <map> <memory> <mutex> <optional> <set> <sstream> <string>
  <string_view> <thread> <tuple> <unordered_map> <utility> <vector>)

function(kov_define_pch)
  if(NOT KOV_PCH)
    return()
  endif()
  set(stub ${CMAKE_BINARY_DIR}/stubs/pch_empty.cpp)
  if(NOT EXISTS ${stub})
    file(WRITE ${stub} "// holds the precompiled header only\n")
  endif()
  add_library(kovpch_lib OBJECT ${stub})
  target_precompile_headers(kovpch_lib PRIVATE ${KOV_PCH_STD_HEADERS})
  if(KOV_TESTS)
    find_package(GTest REQUIRED)
    add_library(kovpch_test OBJECT ${stub})
    # Compiled as the programs are.
    set_target_properties(kovpch_test PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(kovpch_test PRIVATE -fPIE)
    target_link_libraries(kovpch_test PRIVATE GTest::gtest)
    target_precompile_headers(kovpch_test PRIVATE ${KOV_PCH_STD_HEADERS} <gtest/gtest.h>)
  endif()
endfunction()

# kov_use_pch(<lib|test|own> <target>...): the targets' sources start from the
# precompiled header of that kind (when KOV_PCH is on); "own" makes one for
# the target itself, for one whose flags differ from the others' (a header
# is refused by a source compiled with other options, -pthread for one).
function(kov_use_pch kind)
  if(KOV_PCH)
    foreach(target IN LISTS ARGN)
      if(kind STREQUAL "own")
        target_precompile_headers(${target} PRIVATE ${KOV_PCH_STD_HEADERS})
      else()
        set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM kovpch_${kind})
      endif()
    endforeach()
  endif()
endfunction()
