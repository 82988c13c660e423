# The browser build's libraries, under the names the desktop's find_package calls give them.
#
# SDL2, SDL2_image, SDL2_ttf (with FreeType and HarfBuzz), SDL2_mixer and libmd come from the
# prefix that scripts/build-web-libs.sh builds from Debian's source packages (QUADRILLE_WEB_PREFIX).
# The header-only libraries are the very headers of Debian's -dev packages that the desktop build
# uses, reached through links in the build tree: /usr/include itself is never searched, since its C
# library headers are not emscripten's.

set(QUADRILLE_WEB_PREFIX "" CACHE PATH "The web libraries' prefix (scripts/build-web-libs.sh prints it)")
if(NOT EXISTS "${QUADRILLE_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "QUADRILLE_WEB_PREFIX (\"${QUADRILLE_WEB_PREFIX}\") holds no web libraries: "
                      "run scripts/build-web-libs.sh and pass the prefix it prints (make web does both)")
endif()
set(prefix "${QUADRILLE_WEB_PREFIX}")

set(debian_include "${CMAKE_BINARY_DIR}/debian-include")
file(MAKE_DIRECTORY "${debian_include}")
foreach(header_dir nlohmann spdlog fmt tweeny CLI)
  if(NOT EXISTS "/usr/include/${header_dir}")
    message(FATAL_ERROR "/usr/include/${header_dir} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK "/usr/include/${header_dir}" "${debian_include}/${header_dir}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${debian_include}")
# spdlog and fmt header-only: nothing of theirs is compiled for the browser but what the game uses.
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog INTERFACE "${debian_include}")
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE "${debian_include}")
set(TWEENY_INCLUDE_DIR "${debian_include}/tweeny")

add_library(PkgConfig::LIBMD STATIC IMPORTED)
set_target_properties(PkgConfig::LIBMD PROPERTIES IMPORTED_LOCATION "${prefix}/lib/libmd.a"
                                                  INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include")
# One thread: the services use the browser's fetch, the advert simulation the main loop's timers.
add_library(Threads::Threads INTERFACE IMPORTED)
# The services' HTTP goes through the page's fetch bridge, not cpp-httplib.
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${prefix}/include/SDL2" "${prefix}/include")
# Dependents after what they depend on's users: the add-on libraries first, SDL itself last.
target_link_libraries(PkgConfig::SDL2 INTERFACE
  "${prefix}/lib/libSDL2_ttf.a" "${prefix}/lib/libharfbuzz.a" "${prefix}/lib/libfreetype.a"
  "${prefix}/lib/libSDL2_image.a" "${prefix}/lib/libSDL2_mixer.a" "${prefix}/lib/libSDL2.a")
# C++ exceptions are caught in the game (JSON parsing, scripts): emscripten turns catching off by default.
add_compile_options(-fexceptions)
# CMake knows no whole-archive link for emscripten; wasm-ld has the usual flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
# The scheduler's coroutines hand over by symmetric transfer, a tail call (browsers have had
# WebAssembly tail calls since 2023). Emscripten defines "unix" as a macro; the game names
# variables so.
add_compile_options(-mtail-call -Uunix)
add_link_options(-mtail-call)
# The scheduler names the Coroutines TS types through engine/coroutine.h; clang (not gcc) asks
# for "override" on a template's member that overrides for only one base.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-inconsistent-missing-override)
