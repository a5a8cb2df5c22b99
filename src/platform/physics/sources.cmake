# Sources of physics.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Collider.cpp ${CMAKE_CURRENT_LIST_DIR}/Physics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RayGrid.cpp)
