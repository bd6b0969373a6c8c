# What `cmake --install` puts in place, and the two Debian packages made from
# it by `cpack -G DEB` in the build folder: pgw52 (the command line, its
# manual page, completion, catalogues and fonts' snippet; no Qt) and
# pgw52-escritorio (the desktop, its menu entry, icon, metainfo and manual
# page; depends on pgw52 and Qt 6).
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME pgw52)

# The Debian revision of the packages; the top entry of the changelog names
# this version, so a release that forgets one of the two stops here.
set(PGW52_DEBIAN_RELEASE 1)
set(PGW52_DEBIAN_VERSION ${PROJECT_VERSION}-${PGW52_DEBIAN_RELEASE})
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian PGW52_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PGW52_CHANGELOG_TOP MATCHES "^pgw52 \\(${PGW52_DEBIAN_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.Debian starts with '${PGW52_CHANGELOG_TOP}', not version ${PGW52_DEBIAN_VERSION}")
endif()

# Files compressed as Debian keeps them (gzip -9n: no name, no time inside).
function(pgw52_gzip target source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n < '${source}' > '${output}'"
    DEPENDS ${source}
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${output})
endfunction()
pgw52_gzip(pgw52_changelog ${CMAKE_SOURCE_DIR}/packaging/changelog.Debian ${CMAKE_BINARY_DIR}/changelog.Debian.gz)

# Each package's documentation folder holds its copyright and changelog.
# The lintian overrides say why each tag left does not apply (packaging/lintian).
function(pgw52_package_docs component package)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/lintian/${package}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT ${component})
endfunction()

# ---- pgw52: the command line
install(TARGETS pgw52 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT pgw52)
# Its modules (PostgreSQL, mail, CUPS) in its private library folder, where it
# finds them from its own place; dpkg-shlibdeps reads them as it reads the program.
install(TARGETS ${PGW52_MODULES} LIBRARY DESTINATION ${PGW52_INSTALL_MODULEDIR} COMPONENT pgw52)
foreach(lang IN LISTS PGW52_LANGUAGES)
  install(FILES ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/pgw52.mo
    DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES COMPONENT pgw52)
endforeach()
pgw52_gzip(pgw52_man_page ${CMAKE_SOURCE_DIR}/docs/pgw52.1 ${CMAKE_BINARY_DIR}/pgw52.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/pgw52.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT pgw52)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/pgw52.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pgw52 COMPONENT pgw52)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/configuration.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT pgw52)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/pgw52.toml DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT pgw52)
pgw52_package_docs(pgw52 pgw52)

# The fonts' snippet, enabled the way fontconfig's own are: the file in
# conf.avail, a link to it in the configuration folder. The folder is decided
# when installing, for the prefix of that install (/usr -> /etc).
set(PGW52_FONTS_CONF 65-pgw52-fonts.conf)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${PGW52_FONTS_CONF}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail COMPONENT pgw52)
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(pgw52_etc /etc)
  else()
    set(pgw52_etc \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  set(pgw52_link \"\$ENV{DESTDIR}\${pgw52_etc}/fonts/conf.d/${PGW52_FONTS_CONF}\")
  message(STATUS \"Installing: \${pgw52_link}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${pgw52_etc}/fonts/conf.d\")
  file(CREATE_LINK \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail/${PGW52_FONTS_CONF}\"
       \"\${pgw52_link}\" SYMBOLIC)
" COMPONENT pgw52)

# ---- pgw52-escritorio: the desktop, a program of the menu
if(TARGET pgw52-escritorio)
  install(TARGETS pgw52-escritorio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT escritorio)
  pgw52_gzip(pgw52_escritorio_man_page ${CMAKE_SOURCE_DIR}/docs/pgw52-escritorio.1
    ${CMAKE_BINARY_DIR}/pgw52-escritorio.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/pgw52-escritorio.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT escritorio)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/pgw52-escritorio.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT escritorio)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/pgw52-escritorio.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT escritorio)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/org.pgw52.escritorio.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT escritorio)
  pgw52_package_docs(escritorio pgw52-escritorio)
endif()

# ---- the Debian packages
set(CPACK_PACKAGE_NAME pgw52)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PGW52_DEBIAN_RELEASE})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL pgw52)
if(TARGET pgw52-escritorio)
  list(APPEND CPACK_COMPONENTS_ALL escritorio)
endif()
set(PGW52_DEFAULT_MAINTAINER "Equipo de pgw52 <equipo@pgw52.org>")
set(PGW52_PACKAGE_MAINTAINER "${PGW52_DEFAULT_MAINTAINER}" CACHE STRING "Maintainer field of the Debian packages")
# A build folder made before keeps the former default, an address on localhost
# that mail to the maintainer cannot reach.
if(PGW52_PACKAGE_MAINTAINER STREQUAL "pgw52 developers <pgw52@localhost>")
  set(PGW52_PACKAGE_MAINTAINER "${PGW52_DEFAULT_MAINTAINER}" CACHE STRING "Maintainer field of the Debian packages" FORCE)
endif()
set(CPACK_PACKAGE_CONTACT ${PGW52_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PGW52_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pgw52.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The shared libraries come from dpkg-shlibdeps, for each package its own
# (for pgw52 those of its modules too).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_PGW52_PACKAGE_NAME pgw52)
set(CPACK_DEBIAN_PGW52_DESCRIPTION "check run of the treasury application: checks and vouchers of payment orders
For a selection of payment orders, posts each order to the ledger in a
transaction of its own, prints one check with its disbursement voucher per paid
order and writes every failure to the run error log. Works on an SQLite file or
a PostgreSQL database; pages go to a printer, a print file, page metafiles or,
as payment notices, to the suppliers by e-mail.
.
This package holds the command line; pgw52-escritorio is its desktop.")
# Besides the shared libraries: the faces the check report asks for and
# pdfunite for the copies of a print file.
set(CPACK_DEBIAN_PGW52_PACKAGE_DEPENDS "fonts-liberation2, fonts-wine, fonts-ebgaramond, poppler-utils")
set(CPACK_DEBIAN_PGW52_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PGW52_PACKAGE_SUGGESTS "pgw52-escritorio")

set(CPACK_DEBIAN_ESCRITORIO_PACKAGE_NAME pgw52-escritorio)
set(CPACK_DEBIAN_ESCRITORIO_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_ESCRITORIO_DESCRIPTION "desktop of the treasury check run: pay orders by cheque from windows
The pgw52 check run for clerks who work with windows: the company's payment
orders waiting for a cheque with filters by bank, date and text, a posting or
print-only run over the orders checked, the summary of each run with its
cheque numbers and total, the cheque register with its export to CSV, voids,
cancelled payments and positive pay, and the calibration of each printer.")
# Qt's own words (the buttons of its dialogs) in the messages' language.
set(CPACK_DEBIAN_ESCRITORIO_PACKAGE_DEPENDS "pgw52 (= ${PGW52_DEBIAN_VERSION}), qt6-translations-l10n")
include(CPack)
