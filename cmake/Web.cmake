# The emscripten targets: the headless runner for node (the cross-target hash check)
# and the game for the browser (src/frontend/web).
set(HUE_EM_COMMON -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=1048576)

# Under node: synchronous compilation, and the host's files seen as they are, so
# --input and --save-dir mean what they mean natively.
target_link_options(hue_headless PRIVATE ${HUE_EM_COMMON} -sWASM_ASYNC_COMPILATION=0 -sNODERAWFS=1
                    -sENVIRONMENT=node -sEXIT_RUNTIME=1)

# The browser game: the shared GL renderer, the page's front end and a web main. The
# content is embedded as on the desktop; the UI font is a preloaded data file beside the
# .wasm, which the page's loading bar follows.
# Its own GL/glcorearb.h stands in for the desktop header, for the renderer too.
target_include_directories(hue_frontend_gl BEFORE PUBLIC src/frontend/web/include)
file(GLOB HUE_WEB_SOURCES CONFIGURE_DEPENDS src/frontend/web/*.cpp)
add_library(hue_frontend_web STATIC ${HUE_WEB_SOURCES})
target_link_libraries(hue_frontend_web PUBLIC hue_frontend_gl)

find_file(HUE_WEB_FONT DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT HUE_WEB_FONT)
  message(FATAL_ERROR "DejaVu Sans is missing (Debian's fonts-dejavu-core)")
endif()
set(HUE_WEB_DIR ${CMAKE_SOURCE_DIR}/src/frontend/web)
add_executable(hue_web app/web_main.cpp)
target_link_libraries(hue_web PRIVATE hue_frontend_web hue_game hue_assets)
target_link_options(hue_web PRIVATE ${HUE_EM_COMMON} -sENVIRONMENT=web -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  -sMINIFY_HTML=0 --shell-file ${HUE_WEB_DIR}/index.html --pre-js ${HUE_WEB_DIR}/record_store.js
  "SHELL:--preload-file ${HUE_WEB_FONT}@/fonts/DejaVuSans.ttf")
set_target_properties(hue_web PROPERTIES OUTPUT_NAME index SUFFIX .html
  LINK_DEPENDS "${HUE_WEB_DIR}/index.html;${HUE_WEB_DIR}/record_store.js")
