target_sources(content PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ContentLibrary.cpp)
