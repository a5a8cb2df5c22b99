# Tests of the zombies and the shield.
target_sources(game_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZombieTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShieldTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZombieFieldTest.cpp)
