# What `cmake --install` puts in place, and the Debian package made from it
# by `cpack -G DEB` in the build folder.
include(GNUInstallDirs)

install(TARGETS pgw52 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(lang IN LISTS PGW52_LANGUAGES)
  install(FILES ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/pgw52.mo
    DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
if(TARGET pgw52-escritorio)
  install(TARGETS pgw52-escritorio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The manual page, compressed as Debian keeps them.
set(PGW52_MAN_PAGE ${CMAKE_BINARY_DIR}/pgw52.1.gz)
add_custom_command(OUTPUT ${PGW52_MAN_PAGE}
  COMMAND sh -c "gzip -9n < '${CMAKE_SOURCE_DIR}/docs/pgw52.1' > '${PGW52_MAN_PAGE}'"
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/pgw52.1
  VERBATIM)
add_custom_target(pgw52_man_page ALL DEPENDS ${PGW52_MAN_PAGE})
install(FILES ${PGW52_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/pgw52.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pgw52)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/configuration.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/pgw52.toml DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The fonts' snippet, enabled the way fontconfig's own are: the file in
# conf.avail, a link to it in the configuration folder. The folder is decided
# when installing, for the prefix of that install (/usr -> /etc).
set(PGW52_FONTS_CONF 65-pgw52-fonts.conf)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${PGW52_FONTS_CONF} DESTINATION ${CMAKE_INSTALL_DATADIR}/fontconfig/conf.avail)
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
")

set(CPACK_PACKAGE_NAME pgw52)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check run of the treasury application: checks and vouchers of payment orders")
set(CPACK_PACKAGE_DESCRIPTION "For a selection of payment orders, posts each order to the ledger in a transaction
of its own, prints one check with its disbursement voucher per paid order and
writes every failure to the run error log. Works on an SQLite file or a
PostgreSQL database; pages go to a printer, a print file, page metafiles or, as
payment notices, to the suppliers by e-mail.")
set(PGW52_PACKAGE_MAINTAINER "pgw52 developers <pgw52@localhost>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT ${PGW52_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PGW52_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The shared libraries come from dpkg-shlibdeps; the rest is what the run uses
# besides: the faces the check report asks for and pdfunite for the copies of
# a print file.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-wine, fonts-ebgaramond, poppler-utils")
# and the libraries pgw52 loads at their first call (linking/lazy_libraries.cmake)
get_property(PGW52_LAZY_PACKAGES GLOBAL PROPERTY PGW52_LAZY_PACKAGES)
list(REMOVE_DUPLICATES PGW52_LAZY_PACKAGES)
foreach(package IN LISTS PGW52_LAZY_PACKAGES)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${package}")
endforeach()
# and Qt's own Spanish words (the buttons of the desktop's dialogs)
if(TARGET pgw52-escritorio)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qttranslations6-l10n")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
