# model: the pure parameter model (map, catalogue, value tables).
# Qt Core at most; zlib for CRC-32. No widgets, no sockets.
add_library(model STATIC
  ${CMAKE_CURRENT_LIST_DIR}/catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue.h
  ${CMAKE_CURRENT_LIST_DIR}/modeltypes.h
  ${CMAKE_CURRENT_LIST_DIR}/tcparammap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcparammap.h
  ${CMAKE_CURRENT_LIST_DIR}/tcglobalmap.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcglobalmap.h
)
# Includes work both as "tcparammap.h" (model/ on the path) and "model/tcparammap.h".
target_include_directories(model PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(model PRIVATE ZLIB::ZLIB)
set_target_properties(model PROPERTIES AUTOMOC OFF POSITION_INDEPENDENT_CODE ON)
