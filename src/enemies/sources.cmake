target_sources(game PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Zombie.cpp ${CMAKE_CURRENT_LIST_DIR}/Shield.cpp ${CMAKE_CURRENT_LIST_DIR}/ShieldZomSprite.cpp ${CMAKE_CURRENT_LIST_DIR}/ZombieField.cpp)
