# The emscripten targets: the headless runner for node (the cross-target hash check)
# and the game for the browser (src/frontend/web).
set(HUE_EM_COMMON -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576)

# What a phone downloads and then runs: -O2 with the inliner held to calls that cost
# nothing and no unrolled loops makes a sixth less code than -O3 (as brotli sends it) at
# the same speed. -Os and -Oz would be smaller still but inline not even the vector
# maths here, which halves the game's speed. The linker's -Oz pass shrinks the module
# without slowing it. (The flags in effect are those at the end of this directory.)
string(REGEX REPLACE "-O[0-9sz]" "-O2 -mllvm -inline-threshold=0 -fno-unroll-loops" CMAKE_CXX_FLAGS_RELEASE
                     "${CMAKE_CXX_FLAGS_RELEASE}")
list(APPEND HUE_EM_COMMON -Oz)

# Under node: synchronous compilation, and the host's files seen as they are, so
# --input and --save-dir mean what they mean natively.
target_link_options(hue_headless PRIVATE ${HUE_EM_COMMON} -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1
                    -sENVIRONMENT=node -sEXIT_RUNTIME=1)

# The browser game: the shared GL renderer, the page's front end and a web main. The
# content is embedded as on the desktop.
# Its own GL/glcorearb.h stands in for the desktop header, for the renderer too.
target_include_directories(hue_frontend_gl BEFORE PUBLIC src/frontend/web/include)
file(GLOB HUE_WEB_SOURCES CONFIGURE_DEPENDS src/frontend/web/*.cpp)
add_library(hue_frontend_web STATIC ${HUE_WEB_SOURCES})
target_link_libraries(hue_frontend_web PUBLIC hue_frontend_gl)

# The page (index.html, its service worker and manifest) is written by
# scripts/web-pack.mjs, which also brings the UI fonts, cut to the game's glyphs, beside
# this .js and .wasm; the page writes them into the file system before main runs.
set(HUE_WEB_DIR ${CMAKE_SOURCE_DIR}/src/frontend/web)

# The page's content: the same files, its JSON without the whitespace between tokens
# (116 KB less in the code, 2.4 KB less as brotli sends it, less to parse). The browser
# test replays the page's play on the native runner, which reads the files as written.
find_program(HUE_NODE node REQUIRED)
file(GLOB_RECURSE HUE_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set(HUE_WEB_ASSETS_DIR ${CMAKE_CURRENT_BINARY_DIR}/web-assets)
set(HUE_WEB_ASSETS_CPP ${CMAKE_CURRENT_BINARY_DIR}/hue_web_assets_data.cpp)
add_custom_command(
  OUTPUT ${HUE_WEB_ASSETS_CPP}
  COMMAND ${HUE_NODE} ${CMAKE_SOURCE_DIR}/scripts/web-json-min.mjs ${CMAKE_SOURCE_DIR}/assets ${HUE_WEB_ASSETS_DIR}
  COMMAND ${CMAKE_COMMAND} -DDIR=${HUE_WEB_ASSETS_DIR} -DOUT=${HUE_WEB_ASSETS_CPP} -P
          ${CMAKE_SOURCE_DIR}/cmake/EmbedAssetsRun.cmake
  DEPENDS ${HUE_ASSET_FILES} ${CMAKE_SOURCE_DIR}/scripts/web-json-min.mjs ${CMAKE_SOURCE_DIR}/cmake/EmbedAssetsRun.cmake
  COMMENT "Embedding the page's content"
  VERBATIM)
add_library(hue_web_assets STATIC ${HUE_WEB_ASSETS_CPP})
target_link_libraries(hue_web_assets PRIVATE hue_platform)

add_executable(hue_web app/web_main.cpp)
target_link_libraries(hue_web PRIVATE hue_frontend_web hue_game hue_web_assets)
target_link_options(hue_web PRIVATE ${HUE_EM_COMMON} -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sFORCE_FILESYSTEM=1 -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,addRunDependency,removeRunDependency,FS_createPath,FS_createDataFile
  --pre-js ${HUE_WEB_DIR}/record_store.js)
set_target_properties(hue_web PROPERTIES OUTPUT_NAME index SUFFIX .js LINK_DEPENDS "${HUE_WEB_DIR}/record_store.js")
