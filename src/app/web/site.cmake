# Makes the served page folder SITE from the linker's output in PAGE (index.html, .js, .wasm, .data),
# the page's own files in WEB (this folder), the icon sprite ICON and the home screen's icons ICONS
# (names in WEB/icons, separated by commas):
#   cmake -DPAGE=DIR -DSITE=DIR -DWEB=DIR -DICON=FILE -DICONS=a.png,b.png -P site.cmake
# The script, the module and the data are named after their content: index.<12 hex digits>.js, .wasm
# and .data (the pattern `\.[0-9a-f]{12}\.(js|wasm|data)$`), so a server may keep them a year as
# immutable; index.html, service-worker.js and manifest.webmanifest keep their names and must be
# revalidated at every visit (the icons may be kept a while). The page and its worker carry the build's
# version, a hash of every file the page is made of.
foreach(input PAGE SITE WEB ICON ICONS)
  if(NOT DEFINED ${input})
    message(FATAL_ERROR "site.cmake needs -D${input}=...")
  endif()
endforeach()
# 48 bits: a clash between two builds of one page is out of reach.
set(hash_digits 12)

file(REMOVE_RECURSE "${SITE}")
file(MAKE_DIRECTORY "${SITE}")

set(files_json "")
set(files_json_sep "")
set(cached "index.html")
set(parts "")
foreach(ext js wasm data)
  file(SHA256 "${PAGE}/index.${ext}" sum)
  string(SUBSTRING "${sum}" 0 ${hash_digits} short)
  set(name "index.${short}.${ext}")
  file(COPY_FILE "${PAGE}/index.${ext}" "${SITE}/${name}")
  set(hashed_${ext} "${name}")
  string(APPEND files_json "${files_json_sep}\"index.${ext}\": \"${name}\"")
  set(files_json_sep ", ")
  list(APPEND cached "${name}")
  string(APPEND parts "${name}\n")
endforeach()

# Kept under their own names; the home screen's icons are made by tools/web-icons.sh. A deployment
# (deploy/) answers deployment.js with its own, which names where the page's services are.
file(COPY_FILE "${WEB}/manifest.webmanifest" "${SITE}/manifest.webmanifest")
file(COPY_FILE "${WEB}/deployment.js" "${SITE}/deployment.js")
file(COPY_FILE "${ICON}" "${SITE}/icon.svg")
string(REPLACE "," ";" icons "${ICONS}")
foreach(icon IN LISTS icons)
  file(COPY_FILE "${WEB}/icons/${icon}" "${SITE}/${icon}")
endforeach()
foreach(plain manifest.webmanifest deployment.js icon.svg ${icons})
  file(SHA256 "${SITE}/${plain}" sum)
  string(APPEND parts "${plain} ${sum}\n")
endforeach()
# The home screen's icons are fetched by the browser when it installs the page: the worker does not
# fetch their 200 KB on every first visit.
list(APPEND cached manifest.webmanifest deployment.js icon.svg)

file(READ "${PAGE}/index.html" page)
string(SHA256 sum "${page}")
string(APPEND parts "index.html ${sum}\n")
string(SHA256 version "${parts}")
string(SUBSTRING "${version}" 0 ${hash_digits} version)

set(script_tag "src=\"index.js\"")
set(files_tag "<script id=\"hashed-files\" type=\"application/json\">{}</script>")
# The module and the data are preloaded with the page, under the names it will ask for.
set(wasm_tag "href=\"index.wasm\"")
set(data_tag "href=\"index.data\"")
foreach(tag script_tag files_tag wasm_tag data_tag)
  string(FIND "${page}" "${${tag}}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "site.cmake: the page has no ${${tag}}")
  endif()
endforeach()
string(REPLACE "${script_tag}" "src=\"${hashed_js}\"" page "${page}")
string(REPLACE "${wasm_tag}" "href=\"${hashed_wasm}\"" page "${page}")
string(REPLACE "${data_tag}" "href=\"${hashed_data}\"" page "${page}")
string(REPLACE "${files_tag}" "<script id=\"hashed-files\" type=\"application/json\">{${files_json}}</script>" page "${page}")
string(REPLACE "@VERSION@" "${version}" page "${page}")
file(WRITE "${SITE}/index.html" "${page}")

file(READ "${WEB}/service-worker.js" worker)
list(JOIN cached "\", \"" cached_js)
string(REPLACE "\"@FILES@\"" "\"${cached_js}\"" worker "${worker}")
string(REPLACE "@VERSION@" "${version}" worker "${worker}")
file(WRITE "${SITE}/service-worker.js" "${worker}")
message(STATUS "the page's build ${version} is in ${SITE}")
