# The browser build (Emscripten). The libraries come from the prefix that scripts/build-web.sh
# builds from Debian's sources; everything else is the same project as on the desktop.

# Exceptions stay on: the engine turns a component's error into one log line and goes on.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
# A page is built without threads (they would need cross-origin isolation from every host): work
# meant for a worker runs at once on the main thread.
add_compile_definitions(PLIMBO_NO_THREADS)
# Nor can a page start programs (the share sheet's opener, xdg-user-dir).
add_compile_definitions(PLIMBO_NO_PROGRAMS)

# Emscripten's JavaScript passes need Debian's node-acorn, which a Node.js from elsewhere does not
# find by itself; this holds for builds started from anywhere, not only from build-web.sh.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# SDL2_image's package file asks for libpng even when its own built-in PNG reader is used.
if(NOT TARGET PNG::PNG)
  add_library(PNG::PNG INTERFACE IMPORTED)
endif()

# Called once the project has found the libraries every build links.
macro(plimbo_web_libraries)
  # Static-only installs name their targets "-static"; the project links the plain names.
  foreach(lib SDL2_image SDL2_ttf SDL2_mixer)
    if(NOT TARGET ${lib}::${lib})
      add_library(${lib}::${lib} INTERFACE IMPORTED)
      set_target_properties(${lib}::${lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${lib}::${lib}-static)
    endif()
  endforeach()
  # The page packs its one font, so there is no font configuration to ask.
  add_library(Fontconfig::Fontconfig INTERFACE IMPORTED)
endmacro()

set(PLIMBO_WEB_OUT "${CMAKE_BINARY_DIR}/page" CACHE PATH "Where the page and its files go")
set(PLIMBO_WEB_DIR "${CMAKE_CURRENT_LIST_DIR}")

# The packed font: the desktop's Japanese font cut down to the glyphs the game can show.
set(PLIMBO_WEB_FONT_SOURCE "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf" CACHE FILEPATH
    "The font the page packs (cut down to the game's glyphs)")
set(PLIMBO_WEB_FONT "${CMAKE_BINARY_DIR}/font/plimbo.ttf")
file(GLOB_RECURSE PLIMBO_WEB_TEXT_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h ${PROJECT_SOURCE_DIR}/assets/*.json)
# Debian's own Python, which has Debian's fonttools whatever python3 comes first on the PATH.
add_custom_command(OUTPUT ${PLIMBO_WEB_FONT}
  COMMAND /usr/bin/python3 ${PLIMBO_WEB_DIR}/subset_font.py ${PLIMBO_WEB_FONT_SOURCE} ${PLIMBO_WEB_FONT}
          ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/assets
  DEPENDS ${PLIMBO_WEB_DIR}/subset_font.py ${PLIMBO_WEB_TEXT_SOURCES}
  COMMENT "Cutting the font down to the game's glyphs")
add_custom_target(plimbo_web_font DEPENDS ${PLIMBO_WEB_FONT})

# Called once the program target exists.
function(plimbo_web_program target)
  target_compile_definitions(plimbo_sdl PRIVATE PLIMBO_PACKED_FONT="/fonts/plimbo.ttf")
  add_dependencies(${target} plimbo_web_font)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME index SUFFIX ".html"
                        RUNTIME_OUTPUT_DIRECTORY ${PLIMBO_WEB_OUT})
  set(page_files ${PLIMBO_WEB_DIR}/shell.html ${PLIMBO_WEB_DIR}/pre.js ${PLIMBO_WEB_DIR}/phone.js ${PLIMBO_WEB_DIR}/library_funcs.json)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${page_files} ${PLIMBO_WEB_FONT})
  target_link_options(${target} PRIVATE
    # SDL's audio reaches these helpers from its own JavaScript: one starts sound on the first
    # touch or key (browsers refuse it before), the other calls the mixer back.
    # (A file, as its name starts with '$', which no shell quoting carries through the build tools.)
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PLIMBO_WEB_DIR}/library_funcs.json"
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web -sEXIT_RUNTIME=0 -sMINIFY_HTML=0 -lidbfs.js
    "SHELL:--shell-file ${PLIMBO_WEB_DIR}/shell.html"
    "SHELL:--pre-js ${PLIMBO_WEB_DIR}/pre.js"
    "SHELL:--pre-js ${PLIMBO_WEB_DIR}/phone.js"
    # The assets go whole, READMEs too: a run proof names the fingerprint of every file under Data/
    # and Stages/, which the ranking server's verifier takes over the same folders.
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${PLIMBO_WEB_FONT}@/fonts/plimbo.ttf")
  # The manifest, the service worker's table of content hashes and the precompressed copies,
  # after every link: a worker that lagged behind the files would serve the old ones.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND /usr/bin/python3 ${PLIMBO_WEB_DIR}/finish_page.py ${PLIMBO_WEB_OUT} ${PLIMBO_WEB_DIR}/sw.js
    COMMENT "Writing the page's manifest, service worker and compressed copies")
endfunction()
