# Compiles every file under a folder into a library as byte arrays, so the game
# runs from its own binary with no asset files beside it.
function(hue_embed_assets target dir)
  file(GLOB_RECURSE files CONFIGURE_DEPENDS "${dir}/*")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_data.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -DDIR=${dir} -DOUT=${out} -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedAssetsRun.cmake
    DEPENDS ${files} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedAssetsRun.cmake
    COMMENT "Embedding assets"
    VERBATIM)
  add_library(${target} STATIC "${out}")
endfunction()
