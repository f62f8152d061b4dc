# The Debian package: `cpack -G DEB` in the build directory.
set(CPACK_PACKAGE_NAME burolink)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "BUROLINK")
set(CPACK_PACKAGE_CONTACT "BUROLINK maintainers <maintainers@burolink.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dial-up credit bureau client for loan and credit offices")
set(CPACK_PACKAGE_DESCRIPTION
  "BUROLINK pulls consumer credit reports from the Equifax, Trans Union and TRW\n"
  "dial-in services. The operator types the applicant into a form in the\n"
  "terminal, and the program drives a Hayes-compatible modem on a serial port,\n"
  "signs on, sends the inquiry, captures the report and prints it, directly\n"
  "or as PostScript. burosim, a simulated modem and bureaus on a\n"
  "pseudo-terminal, is included for practice and testing.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps reading the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
# Debian keeps manual pages and the changelog compressed; the plain install
# keeps them as written.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianStaging.cmake)
include(CPack)
