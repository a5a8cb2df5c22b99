# Sources of render.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Animator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Atlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtlasCache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtlasFiller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RenderDevice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpriteLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoftwareBlit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpriteRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextCache.cpp)
