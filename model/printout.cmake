# Included from model/CMakeLists.txt.
#   printout - the page printer, the settings listing and the preset comparison printout
add_library(printout STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/tcpageprinter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcpageprinter.h
  ${CMAKE_CURRENT_SOURCE_DIR}/presetprint.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/presetprint.h
)
target_include_directories(printout PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
# store is defined by a folder configured later; linked by name.
target_link_libraries(printout PUBLIC model store Qt6::PrintSupport Qt6::Widgets)
set_target_properties(printout PROPERTIES AUTOMOC OFF)
