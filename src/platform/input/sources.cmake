target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Input.cpp ${CMAKE_CURRENT_LIST_DIR}/ScriptPlayer.cpp ${CMAKE_CURRENT_LIST_DIR}/EventPump.cpp)
