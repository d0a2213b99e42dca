# toolkit_add_component(<name> SOURCES <files...> [DEPS <targets...>])
#
# One folder of the toolkit (the code of libtoolkit.so): a static library of
# position-independent, hidden-visibility objects that depends on <DEPS>.
# Tests link the components they test, and reach internal classes that the
# shared library does not export; libtoolkit.so takes every component whole.
function(toolkit_add_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fvisibility=hidden
                                         -fvisibility-inlines-hidden)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY TOOLKIT_COMPONENTS ${name})
endfunction()
