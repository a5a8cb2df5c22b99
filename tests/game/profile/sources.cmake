# Tests of the profile record.
target_sources(game_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PlayerSaveFileTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlayerSaveJsonTest.cpp)
