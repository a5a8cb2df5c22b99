target_sources(platform_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SceneTest.cpp ${CMAKE_CURRENT_LIST_DIR}/SequenceTest.cpp ${CMAKE_CURRENT_LIST_DIR}/RandomTest.cpp)
