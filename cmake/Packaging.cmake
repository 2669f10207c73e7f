# `make package`: a Debian package with the binary, the manual page and the README.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/dialshift)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "dialshift")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Dialshift developers <dialshift@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Re-orders the entries of a Telix dialing directory")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The speaker loads libasound when sound is first wanted; without it the program runs silent.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
