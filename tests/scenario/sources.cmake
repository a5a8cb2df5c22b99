# Scenario tests drive the real binary; they run headless and are labelled `scenario`.
add_executable(scenario_tests ${CMAKE_CURRENT_LIST_DIR}/ScenarioTest.cpp ${CMAKE_CURRENT_LIST_DIR}/GameRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunFlowTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DevicesTest.cpp ${CMAKE_CURRENT_LIST_DIR}/KillDuringSaveTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SoakTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FaultTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloudSaveTest.cpp ${CMAKE_CURRENT_LIST_DIR}/InstanceTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkTest.cpp ${PROJECT_SOURCE_DIR}/tests/platform/services/HttpBox.cpp)
target_include_directories(scenario_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/platform/services)
# The game library writes the profiles that the tests start from.
target_link_libraries(scenario_tests PRIVATE game GTest::gtest_main nlohmann_json::nlohmann_json SDL2_image::SDL2_image SDL2::SDL2 SQLite::SQLite3)
target_compile_definitions(scenario_tests PRIVATE HD_GAME_BINARY="$<TARGET_FILE:harrowdusk>")
add_dependencies(scenario_tests harrowdusk)
gtest_discover_tests(scenario_tests PROPERTIES LABELS scenario TIMEOUT 300 DISCOVERY_TIMEOUT 60)

# The process that the kill test stops in the middle of its saves.
add_executable(save_loop ${CMAKE_CURRENT_LIST_DIR}/save_loop.cpp)
target_link_libraries(save_loop PRIVATE game)
target_compile_definitions(scenario_tests PRIVATE HD_SAVE_LOOP="$<TARGET_FILE:save_loop>")
add_dependencies(scenario_tests save_loop)

# The HTTP provider and the real game against the real server and a throw-away PostgreSQL.
if(HD_SERVER)
  add_executable(server_game_tests ${CMAKE_CURRENT_LIST_DIR}/GameRun.cpp ${CMAKE_CURRENT_LIST_DIR}/ClosedPort.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ServerGame.cpp ${CMAKE_CURRENT_LIST_DIR}/ServerPlayTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SharedPlayerTest.cpp ${CMAKE_CURRENT_LIST_DIR}/DatabaseRestartTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HttpsPlayTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/platform/services/HttpServicesTest.cpp)
  target_link_libraries(server_game_tests PRIVATE game services_test_support GTest::gtest_main nlohmann_json::nlohmann_json)
  # The tests' own helpers: the walk of the screen's touch targets.
  target_include_directories(server_game_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(server_game_tests PRIVATE HD_GAME_BINARY="$<TARGET_FILE:harrowdusk>"
                             HD_DEPLOY_DIR="${PROJECT_SOURCE_DIR}/deploy")
  add_dependencies(server_game_tests harrowdusk)
  gtest_discover_tests(server_game_tests PROPERTIES LABELS server TIMEOUT 300 DISCOVERY_TIMEOUT 60)
endif()
