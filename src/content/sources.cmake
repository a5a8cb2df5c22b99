target_sources(content PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ContentLibrary.cpp ${CMAKE_CURRENT_LIST_DIR}/RunTemplates.cpp ${CMAKE_CURRENT_LIST_DIR}/RunScene.cpp ${CMAKE_CURRENT_LIST_DIR}/MenuScene.cpp)
