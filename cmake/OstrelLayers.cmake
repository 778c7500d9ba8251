# The product is split into layers, one OBJECT library per folder of src/, all linked into the
# one shared library (and the static archive the tests use). A layer sees the public headers,
# its own folder and the folders of the layers it uses, nothing else: each layer's include root
# is a directory of the build tree holding one link, <root>/<folder> -> src/<folder>, so an
# `#include "api/..."` from a layer that does not use api fails to build.

# ostrel_orva_layer(FOLDER [USES folder...] [LIBS lib...])
# Creates ostrel_orva_<FOLDER> from src/<FOLDER>; USES names the layers below it, LIBS the
# outside libraries it builds on. Add the sources with target_sources().
function(ostrel_orva_layer folder)
  cmake_parse_arguments(L "" "" "USES;LIBS" ${ARGN})
  set(target ostrel_orva_${folder})
  set(root ${PROJECT_BINARY_DIR}/layers/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)

  add_library(${target} OBJECT)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                              $<BUILD_INTERFACE:${root}>)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  list(TRANSFORM L_USES PREPEND ostrel_orva_)
  # Eigen and threads: what the public headers need, as for users of the shared library.
  target_link_libraries(${target} PUBLIC ${L_USES} ${L_LIBS} Eigen3::Eigen Threads::Threads)
  target_compile_features(${target} PUBLIC cxx_std_17)
  ostrel_warnings(${target})
  # The product code is kept free of shadowed names; tests and tools need not be.
  target_compile_options(${target} PRIVATE -Wshadow)
  set_property(GLOBAL APPEND PROPERTY OSTREL_ORVA_LAYERS ${target})
endfunction()
