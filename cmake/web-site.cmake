# Run after each link of the browser build (cmake -P): lays out the rest of the page beside
# quadrille.js, quadrille.wasm and quadrille.data.
#   SITE, WEB_SRC, ICON (the game's emblem, SVG), RSVG (rsvg-convert), VERSION

configure_file("${WEB_SRC}/index.html" "${SITE}/index.html" COPYONLY)
configure_file("${WEB_SRC}/manifest.webmanifest" "${SITE}/manifest.webmanifest" COPYONLY)

# The icons: the emblem on the game's backdrop colour, full bleed for the maskable one (its safe
# zone is the middle 80 %), with a margin for the others.
file(READ "${ICON}" emblem)
string(REGEX REPLACE "<\\?xml[^>]*>" "" emblem "${emblem}")
file(MAKE_DIRECTORY "${SITE}/icons")
foreach(kind any maskable)
  set(svg "${CMAKE_CURRENT_BINARY_DIR}/icon-${kind}.svg")
  # An outer picture of 1000 units: the backdrop, the emblem inside.
  file(WRITE "${svg}" "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\" viewBox=\"0 0 1000 1000\">\n")
  if(kind STREQUAL "maskable")
    file(APPEND "${svg}" "<rect width=\"1000\" height=\"1000\" fill=\"#6b4327\"/>\n")
    set(pos 220)
    set(size 560)
  else()
    file(APPEND "${svg}" "<rect width=\"1000\" height=\"1000\" rx=\"180\" fill=\"#6b4327\"/>\n")
    set(pos 90)
    set(size 820)
  endif()
  string(REGEX REPLACE "<svg[^>]*>" "<svg x=\"${pos}\" y=\"${pos}\" width=\"${size}\" height=\"${size}\" viewBox=\"0 0 200 200\">"
         nested "${emblem}")
  file(APPEND "${svg}" "${nested}\n</svg>\n")
  if(kind STREQUAL "maskable")
    set(sizes 512)
  else()
    set(sizes 180 192 512)
  endif()
  foreach(px ${sizes})
    set(out "${SITE}/icons/icon-${kind}-${px}.png")
    if(NOT EXISTS "${out}" OR "${ICON}" IS_NEWER_THAN "${out}" OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${out}")
      execute_process(COMMAND "${RSVG}" -w ${px} -h ${px} -o "${out}" "${svg}" RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR "rsvg-convert could not draw ${out}")
      endif()
    endif()
  endforeach()
endforeach()

# The service worker caches every file of the page under a name made of the version and the
# files' content, so each build that changes anything replaces the cache of the one before.
set(files index.html quadrille.js quadrille.wasm quadrille.data manifest.webmanifest
    icons/icon-any-180.png icons/icon-any-192.png icons/icon-any-512.png icons/icon-maskable-512.png)
set(all "")
foreach(f ${files})
  file(SHA256 "${SITE}/${f}" sum)
  string(APPEND all "${sum}")
endforeach()
string(SHA256 build_hash "${all}")
string(SUBSTRING "${build_hash}" 0 12 build_hash)
set(CACHE_NAME "quadrille-${VERSION}-${build_hash}")
list(TRANSFORM files PREPEND "'./")
list(TRANSFORM files APPEND "'")
list(JOIN files ", " FILE_LIST)
configure_file("${WEB_SRC}/sw.js.in" "${SITE}/sw.js" @ONLY)
message(STATUS "page: ${SITE} (cache ${CACHE_NAME})")
