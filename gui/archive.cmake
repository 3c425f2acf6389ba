# skinarchive: ".skin" archive reading, unpacking and packing (Qt Core only).
add_library(skinarchive STATIC
  ${CMAKE_CURRENT_LIST_DIR}/skinarchive.cpp
  ${CMAKE_CURRENT_LIST_DIR}/skinarchive.h)
target_include_directories(skinarchive PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# appcore (app/) holds the atomic file writer; it is added later and linked by name.
target_link_libraries(skinarchive PUBLIC Qt6::Core appcore)
