target_sources(services_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Secrets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionPool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Migrations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RateLimiter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Authenticator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Api.cpp)
