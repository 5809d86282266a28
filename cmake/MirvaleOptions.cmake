# Compiler flags shared by every target of ours.
add_library(mirvale_options INTERFACE)
target_compile_options(mirvale_options INTERFACE -Wall -Wextra)
if(CMAKE_UNITY_BUILD)
  # The warning is meant for headers; in a combined unit every source file is
  # an included one, so each test fixture in an anonymous namespace would trip it.
  target_compile_options(mirvale_options INTERFACE -Wno-subobject-linkage)
endif()
if(MIRVALE_WEBENGINE)
  target_compile_definitions(mirvale_options INTERFACE MIRVALE_HAVE_WEBENGINE=1)
endif()
if(MIRVALE_SANITIZE)
  target_compile_options(mirvale_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(mirvale_options INTERFACE -fsanitize=address,undefined)
endif()

# mirvale_module(NAME DIRS dir... DEPS target... [EXCLUDE regex]):
# a static library of every source under the given folders.
function(mirvale_module name)
  cmake_parse_arguments(M "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND sources ${found})
  endforeach()
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC mirvale_options ${M_DEPS})
endfunction()
