target_sources(harrowdusk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
