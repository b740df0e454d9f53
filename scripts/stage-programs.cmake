# Copies whichever programs are built into the stage directory.
foreach(prog zor zorfit zor-install)
  if(EXISTS ${BIN}/${prog})
    file(COPY ${BIN}/${prog} DESTINATION ${STAGE})
  endif()
endforeach()
