# What `cmake --install` puts where, and the Debian package made from it.
# Every destination is relative, so the whole install lands under the prefix
# (or DESTDIR plus the prefix) and nothing outside it.
include(GNUInstallDirs)

set(KORA_PROGRAMS kora hrcfilt prcfilt libfilt kitprep krbdump msgview)
install(TARGETS ${KORA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kora-lsp)  # built only where nlohmann-json is found
  install(TARGETS kora-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

file(GLOB KORA_MAN1 CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1)
file(GLOB KORA_MAN5 CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.5)
install(FILES ${KORA_MAN1} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KORA_MAN5} DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

# The example keymap and the demo kit; the kit's stand-in converter must stay
# executable, or kitprep cannot start it.
install(FILES ${PROJECT_SOURCE_DIR}/examples/default.krs DESTINATION ${CMAKE_INSTALL_DATADIR}/kora)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/kit DESTINATION ${CMAKE_INSTALL_DATADIR}/kora
  USE_SOURCE_PERMISSIONS)

# Vim looks in share/vim/vimfiles for system-wide additions (Debian's
# /usr/share/vim/vimfiles is on its default 'runtimepath').
install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)

set(CPACK_PACKAGE_NAME kora-kit)
set(CPACK_PACKAGE_VENDOR "The Kora Authors")
set(CPACK_PACKAGE_CONTACT "The Kora Authors <kora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "key-binding script compiler and message filters of the Kora kit")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "kora compiles key-binding and macro scripts into the editor's configuration\n"
  "files; hrcfilt, prcfilt and libfilt turn tool output into message streams;\n"
  "kitprep prepares an installed kit; krbdump and msgview read the two formats.")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# dpkg-shlibdeps (from dpkg-dev) computes the library dependencies; without
# it the package names the C++ run-time libraries by hand.
find_program(KORA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KORA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
