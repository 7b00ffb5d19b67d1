# The release: the program statically linked and stripped (`make release` builds it in its own
# tree, with -DQUINDLE_STATIC=ON), what `make install` puts where, the archive that is handed out
# and the Debian package.
option(QUINDLE_STATIC "Link the program statically and stripped, as it is released" OFF)
if(QUINDLE_STATIC)
  target_link_options(quindle-apply PRIVATE -static -s)
  # The compilers' and libraries' version notes (.comment) are of no use in the binary handed out.
  add_custom_command(TARGET quindle-apply POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:quindle-apply>
                     VERBATIM)
endif()

# quindle-inbox links GMime, which Debian has only as a shared library among others without their
# static form (libmount's, libgpgme's): in the release it is linked dynamically, hardened and
# stripped as a Debian binary is, and the package names what it needs.
if(QUINDLE_STATIC AND TARGET quindle-inbox)
  target_compile_options(quindle_inbox PRIVATE -D_FORTIFY_SOURCE=2 -fstack-protector-strong)
  target_link_options(quindle-inbox PRIVATE -s -Wl,-z,relro -Wl,-z,now)
  add_custom_command(TARGET quindle-inbox POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:quindle-inbox>
                     VERBATIM)
endif()

# The programs and their manual pages are what `make install` installs, and quindle-inbox's
# systemd unit, its ExecStart naming the installed quindle-inbox.
include(GNUInstallDirs)
install(TARGETS quindle-apply RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${CMAKE_SOURCE_DIR}/docs/quindle-apply.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
set(QUINDLE_INBOX_UNIT quindle-inbox-watch@.service)
if(TARGET quindle-inbox)
  install(TARGETS quindle-inbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/quindle-inbox.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  install(CODE "
    set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/${QUINDLE_INBOX_UNIT}\")
    message(STATUS \"Installing: \${unit}\")
    file(READ \"${CMAKE_SOURCE_DIR}/docs/${QUINDLE_INBOX_UNIT}\" text)
    string(REPLACE /usr/bin/quindle-inbox \"\${CMAKE_INSTALL_PREFIX}/bin/quindle-inbox\" text
           \"\${text}\")
    file(WRITE \"\${unit}\" \"\${text}\")
    file(CHMOD \"\${unit}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)"
    COMPONENT program)
endif()

# What follows packs Linux's release, with quindle-inbox, which the Windows build has not.
if(WIN32)
  return()
endif()

# dist/quindle-apply-VERSION-linux-x86_64.tar.gz, the release archive, and
# dist/quindle-apply_VERSION_amd64.deb, the Debian package: tools/pack-release.sh packs both, with
# the README written for them, the deployment guides and the licence.
set(QUINDLE_RELEASE_NAME quindle-apply-${PROJECT_VERSION}-linux-x86_64)
set(QUINDLE_DEB_NAME quindle-apply_${PROJECT_VERSION}_amd64.deb)
set(QUINDLE_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "Where the release archive and package go")
add_custom_target(
  release_archive
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/pack-release.sh archive $<TARGET_FILE:quindle-apply>
          ${QUINDLE_DIST_DIR}/${QUINDLE_RELEASE_NAME}.tar.gz ${PROJECT_VERSION}
          $<TARGET_FILE:quindle-inbox>
  DEPENDS quindle-apply quindle-inbox
  COMMENT "Packing ${QUINDLE_RELEASE_NAME}.tar.gz"
  VERBATIM)
add_custom_target(
  deb_package
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/pack-release.sh deb $<TARGET_FILE:quindle-apply>
          ${QUINDLE_DIST_DIR}/${QUINDLE_DEB_NAME} ${PROJECT_VERSION} $<TARGET_FILE:quindle-inbox>
  DEPENDS quindle-apply quindle-inbox
  COMMENT "Packing ${QUINDLE_DEB_NAME}"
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

# dist/quindle-apply-web_VERSION_amd64.deb: the web server as a package of its own, beside the
# program's (tools/pack-web-deb.sh), with web/node_modules as npm ci built it here.
set(QUINDLE_WEB_DEB_NAME quindle-apply-web_${PROJECT_VERSION}_amd64.deb)
add_custom_target(
  web_deb_package
  COMMAND bash ${CMAKE_SOURCE_DIR}/tools/pack-web-deb.sh ${QUINDLE_DIST_DIR}/${QUINDLE_WEB_DEB_NAME}
          ${PROJECT_VERSION}
  COMMENT "Packing ${QUINDLE_WEB_DEB_NAME}"
  VERBATIM)
