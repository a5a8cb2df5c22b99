# The browser build of the game: a page, its script and module, with the assets preloaded into the
# page's file system and the data folder kept in the browser's storage. Single-threaded: threads in a
# page need cross-origin isolation, which a page opened over plain http on a phone does not get.
target_sources(harrowdusk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/main_web.cpp ${CMAKE_CURRENT_LIST_DIR}/WebHost.cpp)
set_target_properties(harrowdusk PROPERTIES SUFFIX .html)
set_property(TARGET harrowdusk APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/shell.html
  ${CMAKE_CURRENT_LIST_DIR}/density.js)
# The link packs the assets folder into the page's data: a file changed, added or removed packs it again.
file(GLOB_RECURSE web_assets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
set_property(TARGET harrowdusk APPEND PROPERTY LINK_DEPENDS ${web_assets})
target_link_options(harrowdusk PRIVATE
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
  "SHELL:--shell-file ${CMAKE_CURRENT_LIST_DIR}/shell.html"
  "SHELL:--js-library ${CMAKE_CURRENT_LIST_DIR}/density.js"
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sMINIFY_HTML=0 -lidbfs.js
  # The page's tests call into the module and reach its files.
  -sEXPORTED_RUNTIME_METHODS=ccall,FS
  # SDL's audio resumes the page's audio context at the first touch; CMake would mangle the `$` names.
  "@${CMAKE_CURRENT_LIST_DIR}/link.rsp")
# The page's folder, served as it stands: index.html with its script, module and data, and what
# installing it and playing offline need (the icon is the player's own sprite).
set_target_properties(harrowdusk PROPERTIES OUTPUT_NAME index RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/site)
configure_file(${CMAKE_CURRENT_LIST_DIR}/manifest.webmanifest ${CMAKE_BINARY_DIR}/site/manifest.webmanifest COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/service-worker.js ${CMAKE_BINARY_DIR}/site/service-worker.js COPYONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment.js ${CMAKE_BINARY_DIR}/site/deployment.js COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/assets/sprites/player/player_01_stand.svg ${CMAKE_BINARY_DIR}/site/icon.svg COPYONLY)
# The home screen's icons, made by tools/web-icons.sh.
foreach(icon icon-192 icon-512 apple-touch-icon)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/icons/${icon}.png ${CMAKE_BINARY_DIR}/site/${icon}.png COPYONLY)
endforeach()

add_test(NAME browser_play COMMAND ${PROJECT_SOURCE_DIR}/tests/browser/run.sh ${CMAKE_BINARY_DIR}/site)
set_tests_properties(browser_play PROPERTIES LABELS browser TIMEOUT 600)
