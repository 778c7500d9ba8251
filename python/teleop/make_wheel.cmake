# Packs the wheel of ostrelnilo from a fresh install of the build tree (install run-time search
# path, not the build tree's). Run by the target ostrelnilo_wheel.
set(prefix ${WORK_DIR}/prefix)
set(root ${WORK_DIR}/ostrelnilo-${VERSION})
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

file(GLOB module ${prefix}/${PACKAGE_DIR}/_ostrelnilo*.so)
if(NOT module)
  message(FATAL_ERROR "the module was not installed into ${prefix}/${PACKAGE_DIR}")
endif()
file(COPY ${module} DESTINATION ${root}/ostrelnilo)
# The installed module also searches the prefix's library folder, which after `pip install`
# would put an older libostrel_orva from the environment ahead of the packed one.
get_filename_component(module_name ${module} NAME)
file(RPATH_SET FILE ${root}/ostrelnilo/${module_name}
     NEW_RPATH "$ORIGIN:$ORIGIN/../ostrelnilo.libs")
# The module asks for libostrel_orva by its soname; the copy is a plain file of that name.
configure_file(${prefix}/${LIB_DIR}/libostrel_orva.so.1 ${root}/ostrelnilo.libs/libostrel_orva.so.1
               COPYONLY)
# A wheel carries no debug information: it would make up most of its size.
file(GLOB packed ${root}/ostrelnilo/*.so ${root}/ostrelnilo.libs/*.so.*)
execute_process(COMMAND ${STRIP} --strip-debug ${packed} COMMAND_ERROR_IS_FATAL ANY)

set(info ${root}/ostrelnilo-${VERSION}.dist-info)
file(WRITE ${info}/METADATA
     "Metadata-Version: 2.1\nName: ostrelnilo\nVersion: ${VERSION}\n"
     "Summary: Python bindings of the ostrel::nilo teleoperation library\n")
file(WRITE ${info}/WHEEL
     "Wheel-Version: 1.0\nGenerator: ostrel make_wheel.cmake\nRoot-Is-Purelib: false\n"
     "Tag: ${TAG}\n")
file(GLOB old_wheels ${DIST_DIR}/ostrelnilo-*.whl)
if(old_wheels)
  file(REMOVE ${old_wheels})
endif()
file(MAKE_DIRECTORY ${DIST_DIR})
execute_process(COMMAND ${PYTHON} -m wheel pack ${root} --dest-dir ${DIST_DIR}
                COMMAND_ERROR_IS_FATAL ANY)
