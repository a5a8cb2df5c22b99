# Tests of storage.
target_sources(platform_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileStoreTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FingerprintTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonFloatTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NrbfTest.cpp)
