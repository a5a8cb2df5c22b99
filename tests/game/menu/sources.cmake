# Tests of the menu.
target_sources(game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ShopTest.cpp ${CMAKE_CURRENT_LIST_DIR}/OptionsTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ShopCaptionsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TouchTargetsTest.cpp)
