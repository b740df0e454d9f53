# The layers, checked on the includes of every file under src/: each folder may include
# only the folders below it. Run at configure time (include) and before every build
# (cmake -DSOURCE_DIR=... -DSTAMP=... -P), so that a wrong include stops the build even
# where the header alone would compile.
#
# Each rule: a regular expression on a file's path below src/, and one on what its quoted
# includes may name. The first rule whose path matches decides.
set(_os "platform/sys/(atomic_file|ending_signals|program_arguments|terminal_hangup)\\.h$")
set(_engine "(common|expr|data|fit|results|graph|platform/gfx|platform/sys)/[^/]+$")
set(ZOR_LAYER_RULES
  # Operating-system services that the installer links too: nothing but themselves.
  "^platform/sys/(atomic_file|ending_signals|program_arguments|terminal_hangup)\\.(h|cpp)$"
  "^${_os}"
  "^common/" "^(common/|${_os})"
  "^platform/sys/" "^(common|platform/sys)/"
  "^platform/gfx/" "^(common|platform/gfx|platform/sys)/"
  # The windowing library knows text and cells, nothing of the engine.
  "^platform/tui/" "^(common|platform/tui|platform/sys)/"
  # The engine sees neither the windowing library nor the program state nor any dialog.
  "^(expr|data|fit|results|graph)/[^/]+$" "^${_engine}"
  "^state/" "^(state/[^/]+$|${_engine})"
  "^batch/" "^(batch/[^/]+$|state/[^/]+$|${_engine})"
  # The dialogs of the subsystems, and the application over everything of zor.
  "^(expr|data|fit|results|graph)/ui/" "^(common|expr|data|fit|results|graph|state|platform)/"
  "^app/" "^(app|common|expr|data|fit|results|graph|state|platform)/"
  # The installer shares nothing with zor but the operating-system services.
  "^install/" "^(install/|${_os})")
# Libraries of the system that only some folders may use.
set(ZOR_SYSTEM_RULES
  "^(n?curses|term|ncursesw/.*)\\.h$" "^(platform/tui/backends|install)/"
  "^png\\.h$" "^platform/gfx/"
  "^(cairo(-ft|-pdf)?\\.h|fontconfig/.*|ft2build\\.h|freetype/.*)$" "^platform/gfx/")

function(zor_check_layers source_dir)
  file(GLOB_RECURSE files RELATIVE ${source_dir}/src ${source_dir}/src/*.h ${source_dir}/src/*.cpp)
  set(errors "")
  foreach(file ${files})
    set(allowed "")
    list(LENGTH ZOR_LAYER_RULES n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
      list(GET ZOR_LAYER_RULES ${i} where)
      if(file MATCHES "${where}")
        math(EXPR j "${i} + 1")
        list(GET ZOR_LAYER_RULES ${j} allowed)
        break()
      endif()
    endforeach()
    if(allowed STREQUAL "")
      string(APPEND errors "  src/${file}: no layer rule for this folder\n")
      continue()
    endif()
    file(STRINGS ${source_dir}/src/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
        set(header ${CMAKE_MATCH_1})
        if(NOT header MATCHES "${allowed}")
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

if(CMAKE_SCRIPT_MODE_FILE)
  zor_check_layers(${SOURCE_DIR})
  file(TOUCH ${STAMP})
endif()
