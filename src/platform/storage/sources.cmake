target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FileStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fingerprint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FolderLock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonFloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Nrbf.cpp)
