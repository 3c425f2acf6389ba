# linkdev: device list and device files, firmware downloader and boot server engines.
# Qt Core only; the dialogs on top of them are linkgui.
add_library(linkdev STATIC
  ${CMAKE_CURRENT_LIST_DIR}/devlog.h
  ${CMAKE_CURRENT_LIST_DIR}/tcdeviceentry.cpp ${CMAKE_CURRENT_LIST_DIR}/tcdeviceentry.h
  ${CMAKE_CURRENT_LIST_DIR}/tcdevicelist.cpp ${CMAKE_CURRENT_LIST_DIR}/tcdevicelist.h
  ${CMAKE_CURRENT_LIST_DIR}/tctbnheader.cpp ${CMAKE_CURRENT_LIST_DIR}/tctbnheader.h
  ${CMAKE_CURRENT_LIST_DIR}/tcfiledownloader.cpp ${CMAKE_CURRENT_LIST_DIR}/tcfiledownloader.h
  ${CMAKE_CURRENT_LIST_DIR}/tcbootpacket.cpp ${CMAKE_CURRENT_LIST_DIR}/tcbootpacket.h
  ${CMAKE_CURRENT_LIST_DIR}/tcbootserver.cpp ${CMAKE_CURRENT_LIST_DIR}/tcbootserver.h)
target_include_directories(linkdev PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(linkdev PUBLIC appcore Qt6::Core Threads::Threads)

# linkgui: the link's dialogs (Qt Widgets), built in code.
add_library(linkgui STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tcdeviceeditdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/tcdeviceeditdlg.h
  ${CMAKE_CURRENT_LIST_DIR}/tcdevicelistdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/tcdevicelistdlg.h
  ${CMAKE_CURRENT_LIST_DIR}/tcversiondlg.cpp ${CMAKE_CURRENT_LIST_DIR}/tcversiondlg.h
  ${CMAKE_CURRENT_LIST_DIR}/tcfiledownloaderdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/tcfiledownloaderdlg.h
  ${CMAKE_CURRENT_LIST_DIR}/tcnetserverdlg.cpp ${CMAKE_CURRENT_LIST_DIR}/tcnetserverdlg.h)
set_target_properties(linkdev linkgui PROPERTIES AUTOMOC ON)
target_link_libraries(linkgui PUBLIC linkdev Qt6::Widgets)
