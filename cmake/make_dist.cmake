# The package directory as zor-install copies it (the help, documentation and sample files
# beside the programs, and the licence), packed as NAME.tar.gz in OUT_DIR with NAME as its top directory.
# cmake -DPACKAGE_DIR=... -DPROGRAMS=zor|zorfit|zor-install -DNAME=zor-1.0 -DOUT_DIR=...
#       [-DSTRIP=strip] -P
# With STRIP the programs lose their debugging information (a twentieth of the size).
foreach(v PACKAGE_DIR PROGRAMS NAME OUT_DIR)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "make_dist.cmake needs -D${v}=...")
  endif()
endforeach()
string(REPLACE "|" ";" programs "${PROGRAMS}")
set(root ${OUT_DIR}/dist)
file(REMOVE_RECURSE ${root})
file(MAKE_DIRECTORY ${root}/${NAME})
file(GLOB files ${PACKAGE_DIR}/*)
# The licence goes with every copy of the programs.
file(COPY ${files} ${programs} ${CMAKE_CURRENT_LIST_DIR}/../LICENSE DESTINATION ${root}/${NAME})
if(STRIP)
  foreach(program ${programs})
    get_filename_component(name ${program} NAME)
    execute_process(COMMAND ${STRIP} --strip-unneeded ${root}/${NAME}/${name}
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${STRIP} ${name} failed: ${failed}")
    endif()
  endforeach()
endif()
execute_process(
  COMMAND tar --owner=0 --group=0 --numeric-owner --sort=name -czf ${OUT_DIR}/${NAME}.tar.gz
          ${NAME}
  WORKING_DIRECTORY ${root} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "tar failed: ${failed}")
endif()
file(REMOVE_RECURSE ${root})
message(STATUS "${OUT_DIR}/${NAME}.tar.gz")
