# The skin toolkit core: loader, bench, host widget and the drawn objects.
# Meters, graphs and the chooser are added to the same target by graphs.cmake.
add_library(gui STATIC
  gui_object.cpp gui_object.h
  gui_dragmath.cpp gui_dragmath.h
  gui_image.cpp gui_image.h
  gui_label.cpp gui_label.h
  gui_display.cpp gui_display.h
  gui_combo.cpp gui_combo.h
  gui_listbox.cpp gui_listbox.h
  gui_knob.cpp gui_knob.h
  gui_slider.cpp gui_slider.h
  gui_button.cpp gui_button.h
  gui_checkbox.cpp gui_checkbox.h
  gui_lamp.cpp gui_lamp.h
  gui_radio.cpp gui_radio.h
  tcbench.cpp tcbench.h
  skinloader.cpp
  skin_grammar.cpp skin_grammar.h
  tczuzadwidget.cpp tczuzadwidget.h
  gui_log.h)
target_include_directories(gui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(gui PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets PRIVATE EXPAT::EXPAT)

# graphs.cmake sets RN38_GUI_GFX_GRAMMAR when it adds skin_grammar_gfx.cpp
# (the meter and graph rows). Until then empty rows keep the library linkable.
function(_rn38_gui_grammar_fallback)
  if(NOT RN38_GUI_GFX_GRAMMAR)
    target_sources(gui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/skin_grammar_fallback.cpp)
  endif()
endfunction()
cmake_language(DEFER CALL _rn38_gui_grammar_fallback)
