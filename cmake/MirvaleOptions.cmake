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
# a static library of every source under the given folders. Each folder's
# images sit in its assets/ folder with a resource file of their own.
function(mirvale_module name)
  cmake_parse_arguments(M "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  set(sources "")
  set(resources "")
  foreach(dir IN LISTS M_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND sources ${found})
    file(GLOB qrc CONFIGURE_DEPENDS ${dir}/assets/*.qrc)
    list(APPEND resources ${qrc})
  endforeach()
  if(M_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC mirvale_options ${M_DEPS})
  if(resources)
    # Compiled into objects that every program linking the library links
    # whole: an archive member that no code refers to would be dropped, and
    # its images with it. So the images are known from start-up, no call needed.
    qt6_add_resources(generated ${resources})
    add_library(${name}_assets OBJECT ${generated})
    set_target_properties(${name}_assets PROPERTIES AUTOMOC OFF AUTORCC OFF UNITY_BUILD OFF)
    target_link_libraries(${name}_assets PRIVATE Qt6::Core)
    target_sources(${name} INTERFACE $<TARGET_OBJECTS:${name}_assets>)
  endif()
endfunction()
