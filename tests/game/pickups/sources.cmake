target_sources(game_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ViewPlayerTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoinTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoinContrastTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CoinMarkersTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EffectsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DirtTest.cpp)
