target_sources(game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/TestWorld.cpp ${CMAKE_CURRENT_LIST_DIR}/FakeServices.cpp)
target_include_directories(game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/..)
