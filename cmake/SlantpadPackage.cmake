# Installation beyond the program's own files, and the Debian package that
# `make package` builds from an installation under /usr.

# The changelog and the manual page go out compressed, without a time stamp,
# so that two builds of one tree give the same files.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(compressed_changelog ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
set(compressed_manual ${PROJECT_BINARY_DIR}/packaging/slantpad.1.gz)
add_custom_command(OUTPUT ${compressed_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9nc ${packaging_dir}/changelog > ${compressed_changelog}
  DEPENDS ${packaging_dir}/changelog VERBATIM)
add_custom_command(OUTPUT ${compressed_manual}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${GZIP_PROGRAM} -9nc ${packaging_dir}/slantpad.1 > ${compressed_manual}
  DEPENDS ${packaging_dir}/slantpad.1 VERBATIM)
add_custom_target(slantpad_packaging_files ALL DEPENDS ${compressed_changelog} ${compressed_manual})

install(FILES ${compressed_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${compressed_changelog} ${packaging_dir}/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/slantpad)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME slantpad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Slantpad developers")
set(CPACK_PACKAGE_CONTACT "Slantpad developers <developers@slantpad.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor for text drawn rotated by an angle")
set(CPACK_PACKAGE_DESCRIPTION
"Click on a canvas and type multi-line text that is drawn rotated by a
chosen angle, with a rotated blinking caret and input-method input such
as Chinese pinyin. It has menus, a toolbar, a status bar, printing and
print preview, with a Simplified Chinese user interface.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time, not linked: the X11 platform plugin, Qt's Chinese
# catalogue for its own dialogs, and the face that stands in for the editor's.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-arphic-uming")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
