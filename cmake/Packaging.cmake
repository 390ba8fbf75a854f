# Installation under a prefix and the Debian package (scripts/package.sh).
# Installed, the programs keep the sys.ini users change in
# ~/.config/tessaly/ (the executable directory is read-only); the shipped
# files lie in <prefix>/share/tessaly/, which is how a program knows it runs
# installed.
include(GNUInstallDirs)

install(TARGETS tessrun tessdev tessdemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/user.html ${CMAKE_SOURCE_DIR}/docs/sys.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaly)
foreach(_app tessrun tessdev)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.tessaly.${_app}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/org.tessaly.${_app}.metainfo.xml
                 ${CMAKE_BINARY_DIR}/packaging/org.tessaly.${_app}.metainfo.xml @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/org.tessaly.${_app}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  foreach(_size 16 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${_size}/${_app}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps
            RENAME org.tessaly.${_app}.png)
  endforeach()
endforeach()

# Manual pages, compressed as Debian wants them.
foreach(_page tessrun tessdev tessdemo)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${_page}.1.gz
                     COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/packaging/man/${_page}.1 > ${CMAKE_BINARY_DIR}/packaging/${_page}.1.gz
                     DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/${_page}.1)
  list(APPEND _pages ${CMAKE_BINARY_DIR}/packaging/${_page}.1.gz)
endforeach()
add_custom_target(tess_manpages ALL DEPENDS ${_pages})
install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian wants a copyright file and a compressed changelog in the package's
# documentation directory.
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.Debian.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
                   COMMAND gzip -9nfk ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
                   DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian)
add_custom_target(tess_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessaly)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR "The Tessaly developers")
set(CPACK_PACKAGE_CONTACT "The Tessaly developers <dev@tessaly.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "metadata-driven desktop database application")
set(CPACK_PACKAGE_DESCRIPTION "A designer describes information systems, their tables, fields,
relations and rules in the development platform tessdev; end users browse,
enter, query, total, print, import and export records in the runtime
tessrun, through windows built from that description. Data lives in an
embedded SQLite database or on a PostgreSQL server.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tessaly.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found by dpkg-shlibdeps: the SQL drivers, Qt's
# Chinese translations, a Chinese font and the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-odbc, tdsodbc")
include(CPack)
