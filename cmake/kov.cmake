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
