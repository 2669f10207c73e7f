# What `cmake --install` puts on a system and `make package` wraps in a Debian package:
# CPack runs these same install rules, so the two hold the same files, byte for byte.
include(GNUInstallDirs)

set(DIALSHIFT_MAINTAINER "Dialshift developers <dialshift@users.noreply.github.com>")
set(DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)

# `cmake --install` strips the binary even without --strip, as the package's install
# does through CPACK_STRIP_FILES; `cmake -DCMAKE_INSTALL_DO_STRIP=0 -P cmake_install.cmake`
# keeps the symbols.
install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP 1)\nendif()")
if(TARGET dialshift)
  install(TARGETS dialshift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped binary loses the compilers' .comment and the .note section as well, as
  # Debian's own packages do.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dialshift\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
endif()

# The manual page and the changelog go in gzipped, with -9n as Debian asks: the best
# compression and no name or time stamp in the header, so a rebuild gives the same bytes.
# They name the documentation directory this build installs to, as --help does.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
# Written again only when the directory changes, so a new prefix makes the docs again.
file(CONFIGURE OUTPUT ${DOC_BUILD_DIR}/docdir CONTENT "${CMAKE_INSTALL_FULL_DOCDIR}\n")
function(add_gzipped_doc name source)
  set(copy ${DOC_BUILD_DIR}/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${copy} -DDOCDIR=${CMAKE_INSTALL_FULL_DOCDIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/NameDocDir.cmake
    COMMAND ${GZIP_EXECUTABLE} -9nf ${copy}
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/NameDocDir.cmake ${DOC_BUILD_DIR}/docdir
    COMMENT "Compressing ${name}"
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY DIALSHIFT_GZIPPED_DOCS ${copy}.gz)
endfunction()
add_gzipped_doc(dialshift.1 ${CMAKE_SOURCE_DIR}/docs/dialshift.1)
add_gzipped_doc(changelog ${CMAKE_SOURCE_DIR}/packaging/changelog)
get_property(gzipped_docs GLOBAL PROPERTY DIALSHIFT_GZIPPED_DOCS)
add_custom_target(gzipped_docs ALL DEPENDS ${gzipped_docs})

# The machine-readable copyright file, made from LICENSE: its copyright line and its
# licence text, indented as a continuation field with "." for each empty line.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
string(FIND "${license}" "Permission is hereby granted" license_start)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]+)" OR license_start EQUAL -1)
  message(FATAL_ERROR "LICENSE: no copyright line or no MIT permission text")
endif()
set(COPYRIGHT_HOLDERS "${CMAKE_MATCH_1}")
string(SUBSTRING "${license}" ${license_start} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " LICENSE_TEXT " ${license}")
set(MAINTAINER "${DIALSHIFT_MAINTAINER}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${DOC_BUILD_DIR}/copyright @ONLY)

install(FILES ${DOC_BUILD_DIR}/dialshift.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${DOC_BUILD_DIR}/copyright ${DOC_BUILD_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# `make package`: the Debian package, from the Release build for /usr in build-package/.
set(CPACK_GENERATOR "DEB")
# The package installs where the build says its documentation is (make package
# configures its build for /usr).
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_PACKAGE_NAME "dialshift")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${DIALSHIFT_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "re-order the entries of a Telix dialing directory")
# The extended description, as `apt show` prints it: lines of at most 79 characters.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Dialshift shows a Telix dialing directory (TELIX.FON) as a numbered list on\n"
  "an 80x25 code page 437 screen in PC colours. Carry an entry to a new place\n"
  "with the keyboard or the mouse, or sort by name, last call or times called,\n"
  "then save the new order behind a .BAK backup copy. The entries themselves\n"
  "are never changed.")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
# Depends: found by dpkg-shlibdeps from the shared libraries the binary needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The speaker loads libasound when sound is first wanted; without it the program runs silent.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
