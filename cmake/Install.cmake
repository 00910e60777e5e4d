# What `cmake --install <build> [--prefix P]` (and DESTDIR) installs: the product as the build tree holds
# it — bin/Lumaveil, libexec/lumaveil/ (agent, helper, demo seeder), share/lumaveil/ (bundle files, icons,
# the bundled default lumaveil, acknowledgements), the desktop entry, the application icon and the
# helper's systemd units. The programs are linked to our libraries statically and find each other and
# their resources relative to their own executable, so the installed tree runs from any prefix.

set(_lumaveil_share "${PROJECT_BINARY_DIR}/share/lumaveil")
install(DIRECTORY "${_lumaveil_share}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/lumaveil"
    PATTERN "bundles" EXCLUDE
    PATTERN "README.md" EXCLUDE)
install(FILES "${PROJECT_SOURCE_DIR}/share/lumaveil/AppIcon.svg"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps" RENAME "com.tovrani.Lumaveil.svg")

# Files whose text names installed paths are written when installing, from the prefix of that install
# (`--prefix` may differ from the one configured).
function(lumaveil_install_configured template destination)
    get_filename_component(name "${template}" NAME)
    install(CODE "
        set(LUMAVEIL_PROGRAM \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Lumaveil\")
        set(LUMAVEIL_DAEMON_PATH \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/lumaveil/LumaveilDaemon\")
        set(_out \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}\")
        message(STATUS \"Installing: \${_out}\")
        configure_file(\"${template}\" \"\${_out}\" @ONLY)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_out}\")")
endfunction()

lumaveil_install_configured("${PROJECT_SOURCE_DIR}/share/applications/com.tovrani.Lumaveil.desktop" "${CMAKE_INSTALL_DATADIR}/applications")
lumaveil_install_configured("${PROJECT_SOURCE_DIR}/LumaveilDaemon/systemd/com.tovrani.LumaveilDaemon.service" "lib/systemd/system")
install(FILES "${PROJECT_SOURCE_DIR}/LumaveilDaemon/systemd/com.tovrani.LumaveilDaemon.socket" DESTINATION "lib/systemd/system")
