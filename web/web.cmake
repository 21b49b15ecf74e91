# The browser's build: the demo's timeline, scenes, assets and meshes as they are, with a shell of its
# own, compiled by emscripten into build-web/site/. The data files, the music and the page's chapters come
# from a host build (GLIM_HOST_BUILD, where glim-data, glim-web-music and glim-web-chapters were built), as
# the desktop's come from its own.
set(GLIM_HOST_BUILD "" CACHE PATH "A desktop build directory holding glim-data and the web's tools")
foreach(tool glim-data glim-web-music glim-web-chapters)
    if(NOT EXISTS "${GLIM_HOST_BUILD}/${tool}")
        message(FATAL_ERROR "The web build takes its tools from a host build: -DGLIM_HOST_BUILD=DIR "
                            "(build glim-data, glim-web-music and glim-web-chapters there first; "
                            "./run --web does it all)")
    endif()
endforeach()
find_program(GLIM_FFMPEG ffmpeg REQUIRED)

# Optimised across files at link time: the demo's vertex calls are inlined into its loops, as a desktop
# library's cannot be. Without -ffast-math and with no fused multiply-add in wasm, every float stays the same.
set(GLIM_WEB_OPTIMIZE -O3 -flto)
add_compile_options(-Wall -Wextra ${GLIM_WEB_OPTIMIZE})

# The demo both hosts share; the desktop host (desktop/) stays behind.
file(GLOB_RECURSE GLIM_SOURCES CONFIGURE_DEPENDS src/*.cpp)
add_library(glimcore STATIC ${GLIM_SOURCES})
target_include_directories(glimcore PUBLIC src ${GLIM_GENERATED})

# The same code with faults that the browser tests must catch, switched on by the page's query.
add_library(glimcorefaults STATIC EXCLUDE_FROM_ALL ${GLIM_SOURCES})
target_include_directories(glimcorefaults PUBLIC src ${GLIM_GENERATED})
target_compile_options(glimcorefaults PRIVATE -include ${CMAKE_SOURCE_DIR}/tests/web/planted_faults.h)

set(GLIM_SITE ${CMAKE_BINARY_DIR}/site)
set(GLIM_WEB_DATA ${CMAKE_BINARY_DIR}/data)
# The images the program preloads and the module its music is mixed from: the data list (GLIM_DATA_FILES,
# read by CMakeLists.txt) less its last name, and that name.
set(GLIM_WEB_IMAGES ${GLIM_DATA_FILES})
list(POP_BACK GLIM_WEB_IMAGES GLIM_WEB_MODULE)
list(TRANSFORM GLIM_WEB_IMAGES PREPEND ${GLIM_WEB_DATA}/images/data/ OUTPUT_VARIABLE GLIM_WEB_IMAGE_FILES)
file(MAKE_DIRECTORY ${GLIM_WEB_DATA})
add_custom_command(OUTPUT ${GLIM_WEB_IMAGE_FILES} ${GLIM_WEB_DATA}/${GLIM_WEB_MODULE}
    COMMAND ${GLIM_HOST_BUILD}/glim-data ${GLIM_WEB_DATA}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIM_WEB_DATA}/images/data
    COMMAND ${CMAKE_COMMAND} -E copy ${GLIM_WEB_IMAGES} images/data/
    WORKING_DIRECTORY ${GLIM_WEB_DATA}
    DEPENDS ${GLIM_HOST_BUILD}/glim-data
    COMMENT "Making the data files")
add_custom_target(glim-web-data DEPENDS ${GLIM_WEB_IMAGE_FILES})

# The music: mixed by the host's libmikmod renderer, then encoded as MP3 (MPEG-2 layer III at the mixing
# rate, about 44 kb/s), which every browser's engine decodes, with the first sample in place from the
# encoder's gapless header. The page fetches it in pieces (music-1.mp3 the first seconds, music-2.mp3 the
# next, ...), each encoded on its own from the tool's cut (the stamp stands for them).
set(GLIM_MUSIC_ENCODE "-c:a libmp3lame -b:a 44k -abr 1 -cutoff 11025")
set(GLIM_MUSIC_STAMP ${CMAKE_BINARY_DIR}/music-pieces.stamp)
add_custom_command(OUTPUT ${GLIM_MUSIC_STAMP} ${GLIM_SITE}/music-loop.json
                          ${GLIM_WEB_DATA}/music.wav
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIM_SITE}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${GLIM_WEB_DATA}/music-*.wav
    COMMAND ${GLIM_HOST_BUILD}/glim-web-music ${GLIM_WEB_DATA}/${GLIM_WEB_MODULE} ${GLIM_WEB_DATA}/music.wav
            ${GLIM_SITE}/music-loop.json
    COMMAND ${CMAKE_COMMAND} -DFFMPEG=${GLIM_FFMPEG} -DDATA=${GLIM_WEB_DATA} -DSITE=${GLIM_SITE}
            "-DENCODE=${GLIM_MUSIC_ENCODE}" -P ${CMAKE_SOURCE_DIR}/web/encode_music.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${GLIM_MUSIC_STAMP}
    DEPENDS ${GLIM_HOST_BUILD}/glim-web-music ${GLIM_WEB_DATA}/${GLIM_WEB_MODULE}
            ${CMAKE_SOURCE_DIR}/web/encode_music.cmake
    COMMENT "Mixing and encoding the music" VERBATIM)

# The renderer: the fixed-function calls are the web build's own (web/gl/*.cpp), drawn through WebGL 2 by
# web/gl/webgl.js on the context the page gives; the vertex buffer grows with the heaviest frame.
file(GLOB GLIM_WEB_RENDERER CONFIGURE_DEPENDS web/gl/*.cpp)
# The browser's shell: the demo's start-up and frames (web/shell/shell.cpp, web/shell/frame.js), and the
# flash library's limiter called by the page's pass (web/shell/flash.cpp, web/page/flash.js).
set(GLIM_WEB_SHELL web/shell/shell.cpp web/shell/flash.cpp flash/flash_limit.cpp flash/flash_reading.cpp)
set(GLIM_WEB_LINK ${GLIM_WEB_OPTIMIZE} "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/gl/webgl.js"
    "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/shell/frame.js" -sALLOW_MEMORY_GROWTH=1
    -sMODULARIZE=1 -sEXPORT_NAME=createGlim -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_glimStart,_glimStop,_glimRelease,_glimJump,_glimReshape,_glimWallToDemo,_glimDrawFrames,_glimBenchFrame,_glimFinishFrame,_glimFlashBlocks,_glimFlashStart,_glimFlashLimit
    --preload-file ${GLIM_WEB_DATA}/images/data@data)

# The site, and beside it for the tests a copy whose program carries the faults; only site/ is served.
set(GLIM_FAULT_SITE ${CMAKE_BINARY_DIR}/fault-site)
# The page: web/page/ as it stands, index.html and the modules that page.js imports (the test interface
# only with ?at), copied into the site folder for folder.
file(GLOB_RECURSE GLIM_PAGE_NAMES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/web/page
     ${CMAKE_SOURCE_DIR}/web/page/*.js ${CMAKE_SOURCE_DIR}/web/page/*.html)
list(TRANSFORM GLIM_PAGE_NAMES PREPEND ${CMAKE_SOURCE_DIR}/web/page/ OUTPUT_VARIABLE GLIM_PAGE_FILES)
list(TRANSFORM GLIM_PAGE_NAMES PREPEND ${GLIM_SITE}/ OUTPUT_VARIABLE GLIM_SITE_PAGE_FILES)
list(TRANSFORM GLIM_PAGE_NAMES PREPEND ${GLIM_FAULT_SITE}/ OUTPUT_VARIABLE GLIM_FAULT_SITE_PAGE_FILES)
foreach(variant glim glim-faults)
    add_executable(${variant} ${GLIM_WEB_RENDERER} ${GLIM_WEB_SHELL})
    target_include_directories(${variant} PRIVATE web/gl flash)
    set_target_properties(${variant} PROPERTIES OUTPUT_NAME glim SUFFIX ".js")
    target_link_options(${variant} PRIVATE ${GLIM_WEB_LINK})
    add_dependencies(${variant} glim-web-data)
    set_property(TARGET ${variant} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/gl/webgl.js
                 ${CMAKE_SOURCE_DIR}/web/shell/frame.js)
endforeach()
set_target_properties(glim PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GLIM_SITE})
set_target_properties(glim-faults PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GLIM_FAULT_SITE} EXCLUDE_FROM_ALL ON)
target_link_libraries(glim PRIVATE glimcore)
target_link_libraries(glim-faults PRIVATE glimcorefaults)
target_sources(glim-faults PRIVATE tests/web/planted_faults.cpp)

# Where the site will be served from (say https://example.org/glim/), for the link preview's whole address;
# empty, the preview's image stays relative, which not every scraper of shared links follows.
set(GLIM_SITE_ADDRESS "" CACHE STRING "The address the site is served from, ending in /, for link previews")
# A changed address writes the page anew: the file below changes with it, and the copy depends on it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/site-address.txt CONTENT "@GLIM_SITE_ADDRESS@\n" @ONLY)
set(GLIM_SHARE_ADDRESS "")
if(GLIM_SITE_ADDRESS)
    foreach(site ${GLIM_SITE} ${GLIM_FAULT_SITE})
        list(APPEND GLIM_SHARE_ADDRESS COMMAND ${CMAKE_COMMAND} -DFILE=${site}/index.html
             -DADDRESS=${GLIM_SITE_ADDRESS} -P ${CMAKE_SOURCE_DIR}/web/share_address.cmake)
    endforeach()
endif()
add_custom_command(OUTPUT ${GLIM_SITE_PAGE_FILES} ${GLIM_FAULT_SITE_PAGE_FILES}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/web/page ${GLIM_SITE}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/web/page ${GLIM_FAULT_SITE}
    ${GLIM_SHARE_ADDRESS}
    DEPENDS ${GLIM_PAGE_FILES} ${CMAKE_SOURCE_DIR}/web/share_address.cmake ${CMAKE_BINARY_DIR}/site-address.txt
    COMMENT "Copying the page")
# The chapters module, the one page module not in web/page: written from the timeline's chapters by the host
# build's tool, so that the page's scenes are the demo's.
add_custom_command(OUTPUT ${GLIM_SITE}/chapters.js ${GLIM_FAULT_SITE}/chapters.js
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIM_SITE} ${GLIM_FAULT_SITE}
    COMMAND ${GLIM_HOST_BUILD}/glim-web-chapters ${GLIM_SITE}/chapters.js
    COMMAND ${CMAKE_COMMAND} -E copy ${GLIM_SITE}/chapters.js ${GLIM_FAULT_SITE}/chapters.js
    DEPENDS ${GLIM_HOST_BUILD}/glim-web-chapters
    COMMENT "Writing the page's chapters")
# The tab's icon and the home screen's: the package's, rendered by the host build's capture tool from the
# same data.
set(GLIM_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(GLIM_ICON_SIZES 32 192 256 512)
set(GLIM_ICON_FILES "")
set(GLIM_ICON_COPIES "")
foreach(size ${GLIM_ICON_SIZES})
    list(APPEND GLIM_ICON_FILES ${GLIM_SITE}/icon-${size}.png)
    list(APPEND GLIM_ICON_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${GLIM_ICON_DIR}/${size}x${size}.png
         ${GLIM_SITE}/icon-${size}.png)
endforeach()
add_custom_command(OUTPUT ${GLIM_ICON_FILES}
    COMMAND ${GLIM_HOST_BUILD}/glim-capture --icons ${GLIM_ICON_DIR} --data ${GLIM_WEB_DATA}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIM_SITE}
    ${GLIM_ICON_COPIES}
    DEPENDS ${GLIM_HOST_BUILD}/glim-capture ${GLIM_WEB_IMAGE_FILES}
    COMMENT "Rendering the tab's icon")

# What a shared link and an installed page show: a frame of the demo for link previews, rendered by the
# capture tool at the previews' usual 1.91:1 (the 4:3 picture between black bars), and the app manifest.
# The page's head declares the same image size, name and colours.
set(GLIM_PREVIEW_SECONDS 125)
set(GLIM_PREVIEW_SIZE 1200x630)
set(GLIM_PREVIEW_DIR ${CMAKE_BINARY_DIR}/preview)
add_custom_command(OUTPUT ${GLIM_SITE}/preview.jpg
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${GLIM_PREVIEW_DIR}
    COMMAND ${GLIM_HOST_BUILD}/glim-capture --data ${GLIM_WEB_DATA} --from ${GLIM_PREVIEW_SECONDS}
            --to ${GLIM_PREVIEW_SECONDS}.04 --fps 25 --size ${GLIM_PREVIEW_SIZE} ${GLIM_PREVIEW_DIR}/
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIM_SITE}
    COMMAND ${GLIM_FFMPEG} -loglevel error -y -i ${GLIM_PREVIEW_DIR}/frame-000000.png -q:v 3
            ${GLIM_SITE}/preview.jpg
    DEPENDS ${GLIM_HOST_BUILD}/glim-capture ${GLIM_WEB_IMAGE_FILES}
    COMMENT "Rendering the link preview's frame")
set(GLIM_APP_NAME "Glim sor buvet")
set(GLIM_APP_SHORT_NAME "Glim")
set(GLIM_APP_DESCRIPTION "A real-time audiovisual demo by Tobin & Selk, drawn in the browser with its music.")
set(GLIM_APP_THEME "#200d01")
set(GLIM_APP_BACKGROUND "#000000")
foreach(site ${GLIM_SITE} ${GLIM_FAULT_SITE})
    file(CONFIGURE OUTPUT ${site}/app.webmanifest @ONLY CONTENT [[{
  "name": "@GLIM_APP_NAME@",
  "short_name": "@GLIM_APP_SHORT_NAME@",
  "description": "@GLIM_APP_DESCRIPTION@",
  "start_url": "./",
  "scope": "./",
  "display": "fullscreen",
  "orientation": "landscape",
  "background_color": "@GLIM_APP_BACKGROUND@",
  "theme_color": "@GLIM_APP_THEME@",
  "icons": [
    { "src": "icon-192.png", "sizes": "192x192", "type": "image/png" },
    { "src": "icon-512.png", "sizes": "512x512", "type": "image/png" }
  ]
}
]])
endforeach()
add_custom_target(glim-site-share ALL DEPENDS ${GLIM_ICON_FILES} ${GLIM_SITE}/preview.jpg)
add_dependencies(glim-site-share glim-web-data)
add_custom_target(glim-site ALL DEPENDS ${GLIM_SITE}/index.html ${GLIM_SITE}/chapters.js
                  ${GLIM_MUSIC_STAMP})
# The data files are made in one target only, so that a parallel build never runs glim-data twice at once.
add_dependencies(glim-site glim-web-data)

# The integrity list of each site, written after everything it lists; the page checks every file against
# it, the offline worker keeps what it lists.
add_custom_target(glim-manifest ALL
    COMMAND ${CMAKE_COMMAND} -DDIR=${GLIM_SITE} -P ${CMAKE_SOURCE_DIR}/web/integrity.cmake
    COMMENT "Writing the site's integrity list")
add_dependencies(glim-manifest glim glim-site glim-site-share)
add_custom_command(TARGET glim-faults POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDIR=${GLIM_FAULT_SITE} -P ${CMAKE_SOURCE_DIR}/web/integrity.cmake)

# The load in one step: the page's modules bundled into the site's page.js by esbuild (from npm, installed
# into the build from web/bundler/), since a browser asks a host over HTTP/1.1 for six files at a time and
# each module costs a round trip; the source modules stay as they are and go to the site beside it. The
# bundle is written before the integrity list, which lists it; after the list, the site's text files,
# its program and its data precompressed beside them (NAME.gz, and NAME.br where brotli is installed), as
# a static host serves them to a browser that accepts them.
find_program(GLIM_NPM npm REQUIRED)
find_program(GLIM_BROTLI brotli)
set(GLIM_BUNDLER ${CMAKE_BINARY_DIR}/bundler)
set(GLIM_ESBUILD ${GLIM_BUNDLER}/node_modules/.bin/esbuild)
add_custom_command(OUTPUT ${GLIM_ESBUILD}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIM_BUNDLER}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/bundler/package.json
            ${CMAKE_SOURCE_DIR}/web/bundler/package-lock.json ${GLIM_BUNDLER}/
    COMMAND ${GLIM_NPM} ci --no-audit --no-fund --prefix ${GLIM_BUNDLER}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/bundler/package.json ${CMAKE_SOURCE_DIR}/web/bundler/package-lock.json
    COMMENT "Installing the page's bundler")
add_custom_target(glim-bundler DEPENDS ${GLIM_ESBUILD})
set(GLIM_BUNDLE_IN ${CMAKE_BINARY_DIR}/page-modules)
add_custom_target(glim-bundle
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${GLIM_BUNDLE_IN}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/web/page ${GLIM_BUNDLE_IN}
    COMMAND ${CMAKE_COMMAND} -E copy ${GLIM_SITE}/chapters.js ${GLIM_BUNDLE_IN}/
    COMMAND ${GLIM_ESBUILD} ${GLIM_BUNDLE_IN}/page.js --bundle --format=esm --log-level=warning
            --outfile=${GLIM_SITE}/page.js --allow-overwrite
    COMMENT "Bundling the page's modules")
add_dependencies(glim-bundle glim-bundler glim-site)
add_dependencies(glim-manifest glim-bundle)
add_custom_command(TARGET glim-manifest POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDIR=${GLIM_SITE} -DBROTLI=${GLIM_BROTLI}
            -P ${CMAKE_SOURCE_DIR}/web/compress.cmake)
