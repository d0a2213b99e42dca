# Which headers a target may include is which targets it depends on: there is
# no include path to the top of the tree. Each target exposes its own folder
# through a directory of its own in the build tree (include/<target>/, which
# holds a link to the folder under the folder's path from the top), so that
# "native/views/view_registry.h" resolves only for targets that depend on
# views, and an include against the grain does not compile.

# toolkit_expose_headers(<target> <path...>)
#
# Makes each <path> (from the top of the tree) includable by <target> and by
# every target that depends on it: a file, or the files directly inside a
# folder (not its subfolders, which are other targets' or test support).
function(toolkit_expose_headers target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${path})
      file(GLOB headers CONFIGURE_DEPENDS
           RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${path}/*.h)
    else()
      set(headers ${path})
    endif()
    foreach(header IN LISTS headers)
      get_filename_component(parent ${root}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${header} ${root}/${header}
           SYMBOLIC)
    endforeach()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# The folder of the calling CMakeLists.txt, from the top of the tree.
function(toolkit_current_folder out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# toolkit_add_component(<name> SOURCES <files...> [DEPS <targets...>]
#     [HEADERS <paths...> | NO_HEADERS])
#
# One folder of the toolkit (the code of libtoolkit.so): a static library of
# position-independent, hidden-visibility objects that depends on <DEPS> and
# exposes <HEADERS> (by default the headers of its folder). Tests link the components they
# test, and reach internal classes that the shared library does not export;
# libtoolkit.so takes every component whole.
function(toolkit_add_component name)
  cmake_parse_arguments(ARG "NO_HEADERS" "" "SOURCES;DEPS;HEADERS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fvisibility=hidden
                                         -fvisibility-inlines-hidden)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(NOT ARG_HEADERS)
    toolkit_current_folder(ARG_HEADERS)
  endif()
  if(NOT ARG_NO_HEADERS)
    toolkit_expose_headers(${name} ${ARG_HEADERS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TOOLKIT_COMPONENTS ${name})
endfunction()

# toolkit_add_test_support(<name> SOURCES <files...> [DEPS <targets...>])
#
# The test support of a folder (its testing/ subfolder) as a static library
# that exposes that subfolder.
function(toolkit_add_test_support name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  toolkit_current_folder(folder)
  toolkit_expose_headers(${name} ${folder}/testing)
endfunction()
