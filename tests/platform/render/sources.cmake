# Tests of render.
target_sources(platform_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AtlasCacheTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtlasFillerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FontCutTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderDeviceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RendererTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareBlitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpriteLibraryTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextCacheTest.cpp)
