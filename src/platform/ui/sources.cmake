# Sources of the widget set.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NumberFormat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RichText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RectTransform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Canvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelShade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Toggle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scrollbar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DragScroll.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RectMask.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WidgetTree.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UiBuild.cpp)
