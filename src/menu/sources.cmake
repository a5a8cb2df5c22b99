target_sources(game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MainMenu.cpp ${CMAKE_CURRENT_LIST_DIR}/Shop.cpp ${CMAKE_CURRENT_LIST_DIR}/MusicStarter.cpp)
