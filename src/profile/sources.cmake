target_sources(game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SaveAndLoad.cpp)
target_sources(game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PlayerSaveFormat.cpp)
