target_sources(game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SaveAndLoad.cpp)
target_sources(game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PlayerSaveFormat.cpp)
target_sources(game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SignInDots.cpp ${CMAKE_CURRENT_LIST_DIR}/SavingText.cpp ${CMAKE_CURRENT_LIST_DIR}/ServicesCatalogue.cpp ${CMAKE_CURRENT_LIST_DIR}/ButtonSound.cpp)
