target_sources(game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/KeeperTest.cpp)
target_sources(game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CloudTest.cpp)
target_sources(game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ProgressIndicatorsTest.cpp)
target_sources(game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ServicesOverlayTest.cpp)
