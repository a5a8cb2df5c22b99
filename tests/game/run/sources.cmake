target_sources(game_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RunStartTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MovementTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpawningTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DeathTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunFeedbackTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AbilityTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PauseReviveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WindowShapesTest.cpp)
