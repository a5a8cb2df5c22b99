target_sources(platform_tests PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CompletionQueueTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalServicesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Base64Test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpConnectionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpLimitsTest.cpp)
