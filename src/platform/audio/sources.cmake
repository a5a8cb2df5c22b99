# Sources of audio.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/AudioDevice.cpp ${CMAKE_CURRENT_LIST_DIR}/AudioLibrary.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AudioSource.cpp ${CMAKE_CURRENT_LIST_DIR}/ClipLength.cpp)
