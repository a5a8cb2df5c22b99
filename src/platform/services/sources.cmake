target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GameServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CompletionQueue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqlStatement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StoreWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LocalScreens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JobThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TokenFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RequestLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpServices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ServicesOverlay.cpp)
