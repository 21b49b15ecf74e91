# Installed as demos are handed around (`cmake --install build --prefix DIR`) and packaged by
# `cmake --build build --target package`: a tarball of that tree, and a Debian package of the same files
# under /usr with its menu entry, software-centre metadata, icons and manual pages.
set(GLIM_VERSION 1.0.0)
set(GLIM_LIB_DIR libexec/glim-sor-buvet)
set(GLIM_DATA_DIR share/glim-sor-buvet)
set(GLIM_DOC_DIR share/doc/glim-sor-buvet)
set(GLIM_ICON_SIDES 16 22 24 32 36 48 64 72 96 128 192 256 512)
set(GLIM_APP_ID org.example.glim_sor_buvet) # the software centres' id, naming the metainfo file
set(GLIM_MAN_PAGES glim-sor-buvet.6 glim-capture.1 glim-data.1)
set(GLIM_MAINTAINER "Glim sor buvet developers <glim-sor-buvet@example.org>"
    CACHE STRING "Maintainer named in the Debian package")
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Without ./data, glim-capture reads the data installed beside it, as the launcher starts the demo there.
target_compile_definitions(glimcapture PRIVATE GLIM_DATA_BESIDE_PROGRAM="../${GLIM_DATA_DIR}/data")

# The icon is a frame of the demo, rendered by the capture tool once the data files are made.
foreach(side ${GLIM_ICON_SIDES})
    list(APPEND GLIM_ICON_OUTPUTS ${CMAKE_BINARY_DIR}/icons/${side}x${side}.png)
endforeach()
if(GLIM_SANITIZE)
    set(GLIM_TOOL_LAUNCHER ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0)
endif()
add_custom_command(OUTPUT ${GLIM_ICON_OUTPUTS}
    COMMAND ${GLIM_TOOL_LAUNCHER} $<TARGET_FILE:glim-capture> --data ${CMAKE_BINARY_DIR}/data
        --icons ${CMAKE_BINARY_DIR}/icons
    DEPENDS glim-capture ${GLIM_DATA_OUTPUTS}
    COMMENT "Rendering the icon")

# Manual pages and the changelog are installed compressed, without a name or time stamp in the gzip header.
configure_file(packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.source @ONLY)
set(GLIM_GZIP_OUTPUTS)
foreach(file ${GLIM_MAN_PAGES} changelog)
    set(compressed ${CMAKE_BINARY_DIR}/packaging/${file}.gz)
    if(file STREQUAL changelog)
        set(source ${CMAKE_BINARY_DIR}/packaging/changelog.source)
    else()
        set(source ${CMAKE_SOURCE_DIR}/packaging/man/${file})
    endif()
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${CMAKE_BINARY_DIR}/packaging/${file}
        COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/${file}
        DEPENDS ${source}
        COMMENT "Compressing ${file}")
    list(APPEND GLIM_GZIP_OUTPUTS ${compressed})
endforeach()
add_custom_target(glim-package-files ALL DEPENDS ${GLIM_ICON_OUTPUTS} ${GLIM_GZIP_OUTPUTS})

configure_file(scripts/glim-sor-buvet.in ${CMAKE_BINARY_DIR}/glim-sor-buvet @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/glim-sor-buvet DESTINATION bin)
install(TARGETS glim-capture glim-data DESTINATION bin)
install(TARGETS glim DESTINATION ${GLIM_LIB_DIR})
install(FILES ${GLIM_DATA_OUTPUTS} DESTINATION ${GLIM_DATA_DIR}/data)
install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${GLIM_DOC_DIR})
# The long texts and their pictures beside the README, as in the source tree, so that its links lead to them.
file(GLOB GLIM_DOCS CONFIGURE_DEPENDS docs/*.md docs/*.png)
install(FILES ${GLIM_DOCS} DESTINATION ${GLIM_DOC_DIR}/docs)
install(FILES packaging/glim-sor-buvet.desktop DESTINATION share/applications)
install(FILES packaging/${GLIM_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(side ${GLIM_ICON_SIDES})
    install(FILES ${CMAKE_BINARY_DIR}/icons/${side}x${side}.png
        DESTINATION share/icons/hicolor/${side}x${side}/apps RENAME glim-sor-buvet.png)
endforeach()
foreach(page ${GLIM_MAN_PAGES})
    string(REGEX REPLACE ".*\\." "" section ${page})
    install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.gz DESTINATION share/man/man${section})
endforeach()

set(CPACK_GENERATOR TGZ DEB)
set(CPACK_PACKAGE_NAME glim-sor-buvet)
set(CPACK_PACKAGE_VERSION ${GLIM_VERSION})
set(CPACK_PACKAGE_FILE_NAME glim-sor-buvet-${GLIM_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running real-time audiovisual demo")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/description)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${GLIM_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binaries; glim-data's font and glim-capture's video encoder are files and
# programs that no binary links, and neither is needed to watch the demo.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
# The same commit gives the same packages: every time in them is the last commit's (or SOURCE_DATE_EPOCH's,
# when it is set), read when the packages are made, and the files go in in a fixed order.
configure_file(cmake/package_time.cmake.in ${CMAKE_BINARY_DIR}/packaging/package_time.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/package_time.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package_file_times.cmake)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
