# The installed layout (GNUInstallDirs): the programs in bin, their help, documentation and
# sample files in share/zor (where zor looks when they are not beside it), the manual pages
# in English and German, and the package's copyright and changelog; then the Debian package
# that cpack -G DEB builds from it.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zor zorfit zor-install RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/package/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zor
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The manual pages carry the project's version: filled in here, then compressed as Debian
# keeps them (gzip -n: no name or time in the header, so a rebuild gives the same bytes).
find_program(GZIP gzip REQUIRED)
set(ZOR_MAN_PAGES zor zorfit zor-install)
set(ZOR_MAN_LANGUAGES "." de)
set(ZOR_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(compressed)
foreach(lang ${ZOR_MAN_LANGUAGES})
  foreach(page ${ZOR_MAN_PAGES})
    set(page_file ${ZOR_MAN_DIR}/${lang}/${page}.1)
    configure_file(${CMAKE_SOURCE_DIR}/man/${lang}/${page}.1 ${page_file} @ONLY)
    add_custom_command(OUTPUT ${page_file}.gz
      COMMAND ${GZIP} -9 -n -k -f ${page_file}
      DEPENDS ${page_file})
    list(APPEND compressed ${page_file}.gz)
    if(lang STREQUAL ".")
      set(dest ${CMAKE_INSTALL_MANDIR}/man1)
    else()
      set(dest ${CMAKE_INSTALL_MANDIR}/${lang}/man1)
    endif()
    install(FILES ${page_file}.gz DESTINATION ${dest})
  endforeach()
endforeach()

# The changelog's newest entry is the version being built: a new project version needs an
# entry of its own.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^zor \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${changelog_head}\", not with an entry "
                      "for version ${PROJECT_VERSION}")
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog COPYONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${GZIP} -9 -n -k -f ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog)
list(APPEND compressed ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/doc/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB in the build directory: zor_VERSION_ARCH.deb, its Depends computed by
# dpkg-shlibdeps from the programs themselves.
set(CPACK_GENERATOR DEB)
# The report plots load Cairo and fontconfig at run time, and every picture libpng, which
# dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcairo2, libfontconfig1, fonts-dejavu-core, libpng16-16")
set(CPACK_PACKAGE_NAME zor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZOR maintainers <maintainers@users.noreply.c-seed-5bece238.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "least-squares fit of linear models in a text interface")
# The summary is the synopsis; this is the text below it.
set(CPACK_PACKAGE_DESCRIPTION
"ZOR fits a function that is linear in its coefficients,
f = a1*term1 + ... + an*termn with up to 20 terms in the variables X1 to X20,
to measured data by least squares, and shows the coefficients, the error
statistics and a plot of the fit.
.
The package holds zor, the interactive program with a German windowed text
interface (menus, dialogs, help, an editor, the plot in the terminal and on
dot-matrix and laser printers); zorfit, the same engine for scripts, with
statistics, JSON output and PNG plots; zor-install, which copies the
package directory into a directory of the user's choice; and sample data.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
