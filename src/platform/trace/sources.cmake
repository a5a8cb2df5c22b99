target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Trace.cpp ${CMAKE_CURRENT_LIST_DIR}/Log.cpp)
