# quindle-inbox's mail builds its messages with GMime 3 (libgmime-3.0-dev, which `make test` and
# the release install). Without it (a tree made by `make run`, which builds quindle-apply alone)
# the rest configures as before, and building quindle-inbox stops at GMime's missing header.
if(TARGET quindle_inbox)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(GMIME QUIET IMPORTED_TARGET gmime-3.0)
  endif()
  if(GMIME_FOUND)
    target_link_libraries(quindle_inbox PUBLIC PkgConfig::GMIME)
  else()
    message(STATUS "GMime 3 not found: quindle-inbox cannot be built "
                   "(tools/install-deps.sh installs libgmime-3.0-dev)")
  endif()
endif()
