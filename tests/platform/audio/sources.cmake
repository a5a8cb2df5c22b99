# Tests of audio.
target_sources(platform_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AudioSourceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/AudioLibraryTest.cpp)
