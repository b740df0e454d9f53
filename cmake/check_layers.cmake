# The layers, checked on the includes of every file under src/: each folder may include
# only the folders below it. Run at configure time (include) and before every build
# (cmake -DSOURCE_DIR=... -DSTAMP=... -P), so that a wrong include stops the build even
# where the header alone would compile.
#
# Each list names a base ("-" for none) and then its folders bottom-up, levels separated by
# "<". A folder
# sees its own folder, every folder of the levels before it with all that those see, and
# the base folders with all that they see; folders of one level ("a|b") see nothing of each
# other. A folder may stand in several lists and sees what each gives it. Lists are read in
# order, so a base is a folder of an earlier list.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25) # the list commands as the build reads them
endif()
set(ZOR_LAYERS
  # The engine over the operating-system services, and the programs over the engine.
  "-" "platform/os < common < platform/sys < platform/gfx < expr < data < fit < results|graph < state < app|batch"
  # The windowing library knows text and cells, nothing of the engine.
  "platform/sys" "platform/tui/core < platform/tui/backends|platform/tui/widgets < platform/tui/frame < platform/tui/dialogs|platform/tui/editor|platform/tui/help"
  # The subsystems' dialogs: the program state and the whole windowing library; the
  # application over them.
  "state|platform/tui/dialogs|platform/tui/editor|platform/tui/help" "data/ui|fit/ui|results/ui|graph/ui < app"
  # The installer shares nothing with zor but the operating-system services.
  "platform/os" "install")
# Libraries of the system that only some folders may use.
set(ZOR_SYSTEM_RULES
  "^(n?curses|term|ncursesw/.*)\\.h$" "^(platform/tui/backends|install)/"
  "^png\\.h$" "^platform/gfx/"
  "^(cairo(-ft|-pdf)?\\.h|fontconfig/.*|ft2build\\.h|freetype/.*)$" "^platform/gfx/")

# Sets, in the caller, _layer_<folder> to the folders <folder> may include.
macro(zor_derive_layers)
  list(LENGTH ZOR_LAYERS _n)
  math(EXPR _last "${_n} - 1")
  foreach(_i RANGE 0 ${_last} 2)
    list(GET ZOR_LAYERS ${_i} _bases)
    math(EXPR _j "${_i} + 1")
    list(GET ZOR_LAYERS ${_j} _chain)
    string(REPLACE "|" ";" _bases "${_bases}")
    list(REMOVE_ITEM _bases "-")
    set(_below "")
    foreach(_base ${_bases})
      if(NOT DEFINED _layer_${_base})
        message(FATAL_ERROR "check_layers: base ${_base} is no folder of an earlier list")
      endif()
      list(APPEND _below ${_base} ${_layer_${_base}})
    endforeach()
    string(REPLACE "<" ";" _levels "${_chain}")
    foreach(_level ${_levels})
      string(STRIP "${_level}" _level)
      string(REPLACE "|" ";" _peers "${_level}")
      foreach(_folder ${_peers})
        list(APPEND _layer_${_folder} ${_folder} ${_below})
        list(REMOVE_DUPLICATES _layer_${_folder})
      endforeach()
      foreach(_folder ${_peers})
        list(APPEND _below ${_layer_${_folder}})
      endforeach()
      list(REMOVE_DUPLICATES _below)
    endforeach()
  endforeach()
endmacro()

function(zor_check_layers source_dir)
  zor_derive_layers()
  file(GLOB_RECURSE files RELATIVE ${source_dir}/src ${source_dir}/src/*.h ${source_dir}/src/*.cpp)
  set(errors "")
  foreach(file ${files})
    get_filename_component(folder ${file} DIRECTORY)
    if(NOT DEFINED _layer_${folder})
      string(APPEND errors "  src/${file}: no layer for this folder\n")
      continue()
    endif()
    file(STRINGS ${source_dir}/src/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(header ${CMAKE_MATCH_1})
        get_filename_component(where ${header} DIRECTORY)
        if(NOT where IN_LIST _layer_${folder})
          string(APPEND errors "  src/${file}: includes \"${header}\"\n")
        endif()
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        list(LENGTH ZOR_SYSTEM_RULES m)
        math(EXPR mlast "${m} - 1")
        foreach(k RANGE 0 ${mlast} 2)
          list(GET ZOR_SYSTEM_RULES ${k} library)
          math(EXPR l "${k} + 1")
          list(GET ZOR_SYSTEM_RULES ${l} users)
          if(header MATCHES "${library}" AND NOT file MATCHES "${users}")
            string(APPEND errors "  src/${file}: includes <${header}>\n")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
  if(errors)
    message(FATAL_ERROR "Includes across the layers (see cmake/check_layers.cmake):\n${errors}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND SOURCE_DIR)
  zor_check_layers(${SOURCE_DIR})
  if(STAMP)
    file(TOUCH ${STAMP})
  endif()
endif()
