# Random play over every screen with the profile's invariants checked after each frame.
target_sources(game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/MonkeyTest.cpp)
