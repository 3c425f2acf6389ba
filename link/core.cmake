# msgcodec: framing, reassembly, dispatch, builders and handlers of the control protocol.
# Pure: no socket header may be included here.
add_library(msgcodec STATIC
  ${CMAKE_CURRENT_LIST_DIR}/msgcodec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/msgcodec.h
  ${CMAKE_CURRENT_LIST_DIR}/tclinkstate.h)
target_include_directories(msgcodec PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(msgcodec PUBLIC model store)
# msgcodec.cpp poisons the socket calls: any use of them there fails to compile.
set_target_properties(msgcodec PROPERTIES AUTOMOC OFF)

# link: socket transport (tcQTcp, tcQTcpClient, tcQTcpThrd), socket-library layer,
# meter receiver (METERIFACE).
add_library(link STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tclinklog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tclinklog.h
  ${CMAKE_CURRENT_LIST_DIR}/tcsocketlib.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcsocketlib.h
  ${CMAKE_CURRENT_LIST_DIR}/tcqtcp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tcqtcp.h
  ${CMAKE_CURRENT_LIST_DIR}/meteriface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/meteriface.h
  ${CMAKE_CURRENT_LIST_DIR}/tccontrollink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tccontrollink.h)
target_include_directories(link PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(link PUBLIC msgcodec Qt6::Core Threads::Threads)
set_target_properties(link PROPERTIES AUTOMOC OFF)
