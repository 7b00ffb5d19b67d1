# The release: the program statically linked and stripped (`make release` builds it in its own
# tree, with -DQUINDLE_STATIC=ON), what `make install` puts where, the archive that is handed out
# and the Debian package.
option(QUINDLE_STATIC "Link the program statically and stripped, as it is released" OFF)
if(QUINDLE_STATIC)
  target_link_options(quindle-apply PRIVATE -static -s)
endif()

# The program and its manual page are what `make install` installs; the package also carries the
# README and the licence.
include(GNUInstallDirs)
install(TARGETS quindle-apply RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/docs/quindle-apply.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)

# dist/quindle-apply-VERSION-linux-x86_64.tar.gz: the binary, the manual page, the README and the
# licence in one folder of that name.
set(QUINDLE_RELEASE_NAME quindle-apply-${PROJECT_VERSION}-linux-x86_64)
set(QUINDLE_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Where the release archive and package go")
add_custom_target(
  release_archive
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/pack-release.sh $<TARGET_FILE:quindle-apply>
          ${QUINDLE_DIST_DIR}/${QUINDLE_RELEASE_NAME}.tar.gz
  DEPENDS quindle-apply
  COMMENT "Packing ${QUINDLE_RELEASE_NAME}.tar.gz"
  VERBATIM)

# The tests' own release: `make release` into a tree inside this one, then the packed archive
# unpacked and run as a user would (tests/release/package_test.sh). Not in the release tree itself,
# nor in the Windows build.
if(NOT QUINDLE_STATIC AND NOT QUINDLE_SANITIZE AND NOT QUINDLE_FUZZ AND NOT WIN32)
  set(test_release ${CMAKE_BINARY_DIR}/release)
  add_test(NAME release.pack
           COMMAND make --no-print-directory -C ${CMAKE_SOURCE_DIR} release RELEASE=${test_release}
                   DIST=${test_release}/dist)
  # It compiles: alone, so the timed end-to-end tests never share the machine with it.
  set_tests_properties(release.pack PROPERTIES FIXTURES_SETUP release_archive LABELS e2e
                                               RUN_SERIAL ON TIMEOUT 900)
  add_test(NAME e2e.release_package
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/package_test.sh
                   ${test_release}/dist/${QUINDLE_RELEASE_NAME}.tar.gz ${PROJECT_VERSION})
  set_tests_properties(e2e.release_package PROPERTIES FIXTURES_REQUIRED release_archive
                                                      LABELS e2e TIMEOUT 300)
endif()

# `make deb`: cpack -G DEB on the release tree.
set(CPACK_PACKAGE_NAME quindle-apply)
set(CPACK_PACKAGE_VENDOR quindle)
set(CPACK_PACKAGE_CONTACT "quindle <apply@quindle.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "the quindle art group's application form, in a terminal")
set(CPACK_PACKAGE_DESCRIPTION
    "quindle-apply brings a DOS-era full-screen application form back to life in a terminal of at
least 80x25: an animated menu, the questions answered one by one, and the answers saved as a framed
text file to upload to the group.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quindle-apply)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_OUTPUT_FILE_PREFIX ${QUINDLE_DIST_DIR})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# `make deb` packs the static binary of the release tree: it depends on no other package.
include(CPack)
