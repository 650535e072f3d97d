# The Linux packages, made by cpack in the build folder:
#
#   cpack -G DEB   wd2brevlo-cli_<version>_<arch>.deb: the command line with
#                  its manual page, README and copyright (install component
#                  deb, into /usr)
#   cpack -G TGZ   wd2brevlo-<version>-linux-<arch>.tar.gz: a portable folder
#                  of the window program, the command line, a short README
#                  and an empty Converted (component portable); only where
#                  the window program is built
#
# Both components are left out of a plain cmake --install. The package's
# dependencies are computed from the binaries (dpkg-shlibdeps), so a cross
# build needs the target's libraries installed for its architecture.

# Debian's name of the target's architecture.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(WD2BREVLO_DEBIAN_ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(WD2BREVLO_DEBIAN_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(WD2BREVLO_DEBIAN_ARCHITECTURE armhf)
else()
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" WD2BREVLO_DEBIAN_ARCHITECTURE)
endif()

# The Debian package's Maintainer and Homepage fields. The project has no
# published address or web site yet: the maintainer's address is one of the
# domains kept for examples, which no mail reaches, and the Homepage field
# is left out until a release names the real ones here (or with -D).
set(WD2BREVLO_PACKAGE_MAINTAINER "wd2brevlo developers <wd2brevlo@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(WD2BREVLO_PACKAGE_HOMEPAGE "" CACHE STRING
    "The Homepage field of the Debian package (left out when empty)")

# The Debian package: Debian's places, the manual page and the changelog
# compressed as Debian's tools compress them (gzip -9n: no name, no time).
set(debian_doc share/doc/wd2brevlo-cli)
set(debian_files "${CMAKE_BINARY_DIR}/debian")
configure_file("${PROJECT_SOURCE_DIR}/cli/wd2brevlo-cli.1" "${debian_files}/wd2brevlo-cli.1" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/packaging/changelog.in" "${debian_files}/changelog" @ONLY)
add_custom_command(
  OUTPUT "${debian_files}/wd2brevlo-cli.1.gz" "${debian_files}/changelog.gz"
  COMMAND gzip -9nf -k wd2brevlo-cli.1 changelog
  DEPENDS "${debian_files}/wd2brevlo-cli.1" "${debian_files}/changelog"
  WORKING_DIRECTORY "${debian_files}"
  COMMENT "Compressing the manual page and the changelog of the Debian package"
  VERBATIM)
add_custom_target(debian_files ALL
                  DEPENDS "${debian_files}/wd2brevlo-cli.1.gz" "${debian_files}/changelog.gz")
install(TARGETS wd2brevlo-cli RUNTIME DESTINATION bin COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${debian_files}/wd2brevlo-cli.1.gz" DESTINATION share/man/man1
        COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/packaging/copyright" "${debian_files}/changelog.gz"
        DESTINATION ${debian_doc} COMPONENT deb EXCLUDE_FROM_ALL)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION ${debian_doc}
        COMPONENT deb EXCLUDE_FROM_ALL)

# The portable folder, like the Windows download.
if(TARGET wd2brevlo)
  configure_file("${PROJECT_SOURCE_DIR}/app/resources/readme-linux.txt.in"
                 "${CMAKE_BINARY_DIR}/portable/README.txt" @ONLY)
  install(TARGETS wd2brevlo wd2brevlo-cli RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
  install(DIRECTORY DESTINATION Converted COMPONENT portable EXCLUDE_FROM_ALL)
  install(FILES "${CMAKE_BINARY_DIR}/portable/README.txt" DESTINATION .
          COMPONENT portable EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME wd2brevlo)
set(CPACK_PACKAGE_VENDOR "wd2brevlo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "convert Weather Display monthly logs into Brevlo monthly and extra logs")
set(CPACK_STRIP_FILES ON)
# Settings that differ between the two packages, read by cpack for each.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/LinuxPackagesPerGenerator.cmake")
file(CONFIGURE OUTPUT "${CPACK_PROJECT_CONFIG_FILE}" @ONLY CONTENT [[
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;wd2brevlo;deb;/")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME wd2brevlo-cli)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_VERSION "@PROJECT_VERSION@")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE @WD2BREVLO_DEBIAN_ARCHITECTURE@)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "@WD2BREVLO_PACKAGE_MAINTAINER@")
  if(NOT "@WD2BREVLO_PACKAGE_HOMEPAGE@" STREQUAL "")
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "@WD2BREVLO_PACKAGE_HOMEPAGE@")
  endif()
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # After the summary, which cpack takes as the first line.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "wd2brevlo-cli moves a weather station's history from Weather Display's
monthly logs (main log, indoor and vantage companions) to Brevlo's monthly
and extra logs, byte for byte as Brevlo reads them, in the wind,
temperature, pressure and rain units chosen. It converts one month or
every month of a folder, reports damaged lines and gaps, and can write a
CSV report of a whole migration.")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INSTALL_CMAKE_PROJECTS "@CMAKE_BINARY_DIR@;wd2brevlo;portable;/")
  set(CPACK_PACKAGE_FILE_NAME "wd2brevlo-@PROJECT_VERSION@-linux-@WD2BREVLO_DEBIAN_ARCHITECTURE@")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
]])
set(CPACK_GENERATOR DEB)
include(CPack)
