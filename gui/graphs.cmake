# Meters, graphs, their skin grammar rows and the skin chooser, added to the
# toolkit library that core.cmake creates.
if(TARGET gui)
  target_sources(gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/gui_meter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_meter.h
    ${CMAKE_CURRENT_LIST_DIR}/gui_graph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_graph.h
    ${CMAKE_CURRENT_LIST_DIR}/gui_dyngraph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_dyngraph.h
    ${CMAKE_CURRENT_LIST_DIR}/gui_apgraph.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gui_apgraph.h
    ${CMAKE_CURRENT_LIST_DIR}/skin_grammar_gfx.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcskindlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tcskindlg.h)
  target_link_libraries(gui PUBLIC skinarchive)
  # Tells core.cmake that the meter and graph rows are linked.
  set(RN38_GUI_GFX_GRAMMAR ON)
endif()
