# The browser build of the game: a page, its script and module, with the assets preloaded into the
# page's file system and the data folder kept in the browser's storage. Single-threaded: threads in a
# page need cross-origin isolation, which a page opened over plain http on a phone does not get.
target_sources(harrowdusk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/main_web.cpp ${CMAKE_CURRENT_LIST_DIR}/WebHost.cpp)
set_target_properties(harrowdusk PROPERTIES SUFFIX .html)
set_property(TARGET harrowdusk APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/shell.html
  ${CMAKE_CURRENT_LIST_DIR}/density.js ${CMAKE_CURRENT_LIST_DIR}/host.js)
# The link packs the assets folder into the page's data: a file changed, added or removed packs it again.
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET harrowdusk APPEND PROPERTY LINK_DEPENDS ${web_assets})
target_link_options(harrowdusk PRIVATE
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--shell-file ${CMAKE_CURRENT_LIST_DIR}/shell.html"
  "SHELL:--js-library ${CMAKE_CURRENT_LIST_DIR}/density.js"
  "SHELL:--js-library ${CMAKE_CURRENT_LIST_DIR}/host.js"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sMINIFY_HTML=0 -lidbfs.js
  # The page's tests call into the module and reach its files.
  -sEXPORTED_RUNTIME_METHODS=ccall,FS
  # SDL's audio resumes the page's audio context at the first touch; CMake would mangle the `$` names.
  "@${CMAKE_CURRENT_LIST_DIR}/link.rsp")
# The linker's page goes to page/; site.cmake makes the folder that is served, site/, from it: the
# script, module and data named after their content, and what installing the page and playing offline
# need (the icon is the player's own sprite; the home screen's icons are made by tools/web-icons.sh).
set_target_properties(harrowdusk PROPERTIES OUTPUT_NAME index RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/page)
set(hd_site_inputs ${CMAKE_CURRENT_LIST_DIR}/site.cmake ${CMAKE_CURRENT_LIST_DIR}/service-worker.js
  ${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest ${CMAKE_CURRENT_LIST_DIR}/deployment.js ${PROJECT_SOURCE_DIR}/assets/sprites/player/player_01_stand.svg)
set(hd_site_icons icon-192.png icon-512.png icon-maskable-192.png icon-maskable-512.png apple-touch-icon.png)
list(TRANSFORM hd_site_icons PREPEND ${CMAKE_CURRENT_LIST_DIR}/icons/ OUTPUT_VARIABLE hd_site_icon_files)
string(JOIN "," hd_site_icon_names ${hd_site_icons})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site/index.html
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_BINARY_DIR}/page -DSITE=${CMAKE_BINARY_DIR}/site -DWEB=${CMAKE_CURRENT_LIST_DIR}
    -DICON=${PROJECT_SOURCE_DIR}/assets/sprites/player/player_01_stand.svg -DICONS=${hd_site_icon_names}
    -P ${CMAKE_CURRENT_LIST_DIR}/site.cmake
  DEPENDS harrowdusk ${hd_site_inputs} ${hd_site_icon_files}
  COMMENT "The page's site, its files named after their content")
add_custom_target(site ALL DEPENDS ${CMAKE_BINARY_DIR}/site/index.html)

add_test(NAME browser_play COMMAND ${PROJECT_SOURCE_DIR}/tests/browser/run.sh ${CMAKE_BINARY_DIR}/site)
set_tests_properties(browser_play PROPERTIES LABELS browser TIMEOUT 600)
