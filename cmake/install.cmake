# SPDX-License-Identifier: MIT
# What `cmake --install` puts where; debian/ makes the Debian package of it.
# Every destination is relative, so the whole install lands under the prefix
# (or DESTDIR plus the prefix) and nothing outside it.
include(GNUInstallDirs)

install(TARGETS ${KORA_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kora-lsp)  # built only where nlohmann-json is found
  install(TARGETS kora-lsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Manual pages and the changelog are installed compressed, as man and
# Debian expect; they are compressed when the programs are built.
find_program(KORA_GZIP gzip REQUIRED)
set(KORA_COMPRESSED)
function(kora_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/gzip.cmake
    VERBATIM)
  set(KORA_COMPRESSED ${KORA_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()

file(GLOB KORA_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-8])
foreach(page ${KORA_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\." "" section ${name})
  kora_compress(${page} ${PROJECT_BINARY_DIR}/man/${name}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The licence in Debian's machine-readable form and the release history,
# where Debian keeps them for a package of its own (kora-kit); the Debian
# package's own files are the one copy of both.
set(KORA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/kora-kit)
kora_compress(${PROJECT_SOURCE_DIR}/debian/changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/doc/changelog.gz ${PROJECT_SOURCE_DIR}/debian/copyright
  DESTINATION ${KORA_DOCDIR})
add_custom_target(kora_docs ALL DEPENDS ${KORA_COMPRESSED})

# The example keymap and the demo kit; the kit's stand-in converter must stay
# executable, or kitprep cannot start it.
install(FILES ${PROJECT_SOURCE_DIR}/examples/default.krs DESTINATION ${CMAKE_INSTALL_DATADIR}/kora)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/kit DESTINATION ${CMAKE_INSTALL_DATADIR}/kora
  USE_SOURCE_PERMISSIONS)

# The editor files; the syntax file and the Emacs mode are built from the
# compiler's tables (editors/CMakeLists.txt). Vim and Neovim get the same
# files: Vim looks in share/vim/vimfiles for system-wide additions (Debian's
# /usr/share/vim/vimfiles is on its default 'runtimepath'), Neovim in
# share/nvim/site (on its default 'runtimepath' through XDG_DATA_DIRS, for
# /usr/local and /usr, and through XDG_DATA_HOME for ~/.local). Emacs finds
# the mode in share/emacs/site-lisp, on its default load-path for /usr/local
# and /usr.
foreach(vimdir vim/vimfiles nvim/site)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/editors/vim/ DESTINATION ${CMAKE_INSTALL_DATADIR}/${vimdir}
    PATTERN *.in EXCLUDE)
  install(FILES ${PROJECT_BINARY_DIR}/editors/vim/syntax/krs.vim DESTINATION ${CMAKE_INSTALL_DATADIR}/${vimdir}/syntax)
endforeach()
# Neovim alone gets the Lua module that starts kora-lsp (require('kora')).
install(FILES ${PROJECT_SOURCE_DIR}/editors/nvim/lua/kora.lua DESTINATION ${CMAKE_INSTALL_DATADIR}/nvim/site/lua)
install(FILES ${PROJECT_BINARY_DIR}/editors/emacs/krs-mode.el DESTINATION ${CMAKE_INSTALL_DATADIR}/emacs/site-lisp)

# Bash completion: one file, installed under the name of the first program
# bash-completion looks for and linked under every other name.
set(KORA_COMPLETIONS ${PROJECT_BINARY_DIR}/completions)
configure_file(${PROJECT_SOURCE_DIR}/completion/kora-kit.bash ${KORA_COMPLETIONS}/kora COPYONLY)
set(KORA_COMPLETION_FILES ${KORA_COMPLETIONS}/kora)
foreach(program kora-fmt hrcfilt prcfilt libfilt kitprep krbdump msgview kora-lsp)
  file(CREATE_LINK kora ${KORA_COMPLETIONS}/${program} SYMBOLIC)
  list(APPEND KORA_COMPLETION_FILES ${KORA_COMPLETIONS}/${program})
endforeach()
install(FILES ${KORA_COMPLETION_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
