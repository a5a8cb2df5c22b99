target_sources(app_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/GameAssembly.cpp ${CMAKE_CURRENT_LIST_DIR}/Autoplay.cpp)
target_sources(harrowdusk PRIVATE ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp ${CMAKE_CURRENT_LIST_DIR}/GameApp.cpp ${CMAKE_CURRENT_LIST_DIR}/StopSignals.cpp)
