# The layer check on a scratch copy of src/: the copy as it is passes; one wrong include
# (each case of the table in turn, in a file of its own) must make it fail and name the file.
# cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch directory> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)
set(scratch ${WORK_DIR}/layers_scratch)
file(REMOVE_RECURSE ${scratch})
file(COPY ${SOURCE_DIR}/src DESTINATION ${scratch})

function(run_check result output)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${scratch} -P ${SOURCE_DIR}/cmake/check_layers.cmake
    RESULT_VARIABLE r OUTPUT_VARIABLE o ERROR_VARIABLE e)
  set(${result} ${r} PARENT_SCOPE)
  set(${output} "${o}${e}" PARENT_SCOPE)
endfunction()

run_check(r out)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "the unchanged copy of src/ fails the check:\n${out}")
endif()

# Folder of the probe file, then what it includes.
set(cases
  "results" "\"graph/plot.h\""                         # side by side: no loop between them
  "graph" "\"results/result_text.h\""
  "expr" "\"data/reader.h\""                           # downwards only
  "common" "\"expr/evaluator.h\""
  "state" "\"app/command_codes.h\""
  "expr" "\"platform/tui/core/view.h\""                # the engine sees no windowing library
  "batch" "\"data/ui/data_format_dialog.h\""           # nor does zorfit see a dialog
  "app" "\"batch/fit_report.h\""
  "data/ui" "\"fit/ui/form_dialog.h\""
  "platform/tui/core" "\"platform/tui/frame/program.h\""
  "platform/tui/widgets" "\"platform/tui/backends/headless_backend.h\""
  "platform/tui/frame" "\"platform/tui/dialogs/msgbox.h\""
  "platform/tui/editor" "\"platform/tui/help/help_window.h\""
  "platform/tui/core" "\"fit/function_form.h\""
  "platform/sys" "\"platform/gfx/canvas.h\""
  "platform/os" "\"common/cp437.h\""
  "install" "\"common/cp437.h\""
  "install" "\"platform/sys/file_paths.h\""
  "common" "<png.h>"                                   # system libraries of one folder
  "platform/tui/core" "<ncurses.h>"
  "nowhere" "<string>")                               # a folder no list names
list(LENGTH cases n)
math(EXPR last "${n} - 1")
set(missed "")
foreach(i RANGE 0 ${last} 2)
  list(GET cases ${i} folder)
  math(EXPR j "${i} + 1")
  list(GET cases ${j} header)
  set(probe ${scratch}/src/${folder}/layer_probe.cpp)
  file(WRITE ${probe} "#include ${header}\n")
  run_check(r out)
  file(REMOVE ${probe})
  if(r EQUAL 0 OR NOT out MATCHES "src/${folder}/layer_probe.cpp")
    string(APPEND missed "  src/${folder} including ${header}\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${scratch})
if(missed)
  message(FATAL_ERROR "the layer check accepted:\n${missed}")
endif()
