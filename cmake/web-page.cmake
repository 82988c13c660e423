# The browser build's page in QUADRILLE_WEB_SITE (build/web/): index.html, quadrille.js, the wasm,
# the packed assets (quadrille.data), the web app manifest with its icons, and the service worker
# that keeps them for offline play under the game's version and the build's content.

set(QUADRILLE_WEB_SITE "${CMAKE_SOURCE_DIR}/build/web" CACHE PATH "Folder of the built page")
set(web_src "${CMAKE_SOURCE_DIR}/web")
file(MAKE_DIRECTORY "${QUADRILLE_WEB_SITE}")

set_target_properties(quadrille PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${QUADRILLE_WEB_SITE}" SUFFIX ".js")
target_link_options(quadrille PRIVATE
  -fexceptions
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,ccall
  -lidbfs.js
  "--js-library=${web_src}/library_quadrille.js"
  "--pre-js=${web_src}/pre.js"
  # The assets the game reads, at the folder its asset search knows; the CSV tables are only the
  # exporter's source.
  "--preload-file=${CMAKE_SOURCE_DIR}/assets@${QUADRILLE_BROWSER_ASSETS}"
  "--exclude-file=${CMAKE_SOURCE_DIR}/assets/tables")
set_property(TARGET quadrille APPEND PROPERTY LINK_DEPENDS
  "${web_src}/library_quadrille.js" "${web_src}/pre.js")
# The packed assets are made at link time: a changed asset links again.
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set_property(TARGET quadrille APPEND PROPERTY LINK_DEPENDS ${web_assets})

find_program(QUADRILLE_RSVG_CONVERT rsvg-convert REQUIRED)
add_custom_command(TARGET quadrille POST_BUILD
  COMMAND "${CMAKE_COMMAND}" "-DSITE=${QUADRILLE_WEB_SITE}" "-DWEB_SRC=${web_src}"
          "-DICON=${CMAKE_SOURCE_DIR}/assets/Sprites/UI/LogoEmblem.svg" "-DRSVG=${QUADRILLE_RSVG_CONVERT}"
          "-DVERSION=${PROJECT_VERSION}" -P "${CMAKE_SOURCE_DIR}/cmake/web-site.cmake"
  COMMENT "Laying out the page in ${QUADRILLE_WEB_SITE}"
  VERBATIM)
