# The Debian package (cpack -G DEB in the build folder): the application, zelvari-box,
# zelvari-export, a desktop entry and an icon. Never fest-server (a local stand-in for tests and
# the demo) and never a settings file: the server settings come from the build-time defaults and
# from the file the user gives with --settings or puts beside the executable (see the README).
include(GNUInstallDirs)

foreach(program IN ITEMS zelvari zelvari-box zelvari-export)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelvari.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/zelvari.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME zelvari)
set(CPACK_PACKAGE_VENDOR "Zelvari Software")
set(CPACK_PACKAGE_CONTACT "Zelvari Software <office@zelvari.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Results office of the Zelvari fest")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The shared libraries the programs link (Qt, zlib, the C++ runtime) become the package's
# dependencies, so apt-get installs them with it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's xcb platform plugin is loaded at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Documents go to a CUPS printer as the PDF itself through lp; without it they are drawn on the
# printer's painter.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client")
set(CPACK_STRIP_FILES ON)
include(CPack)

# The test command builds the package and checks its contents (needs dpkg-deb, Debian only).
find_program(DPKG_DEB dpkg-deb)
if(ZELVARI_BUILD_TESTS AND DPKG_DEB)
  add_test(NAME PackageContents
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/check-package ${CMAKE_BINARY_DIR}
                   ${ZELVARI_PAGE_RENDERER})
  set_tests_properties(PackageContents PROPERTIES TIMEOUT 300)
endif()
