# Included from model/CMakeLists.txt after core.cmake.
#   bindings  - binding tables of the ten control groups (pure data, no Qt)
#   modelgui  - processor bench, control groups and curve editors, on the skin toolkit

add_library(bindings STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/bindings.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/bindings.h
)
target_include_directories(bindings PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# gui and appcore are defined by folders configured after this one; they are linked by
# name and resolved when the build files are generated.
add_library(modelgui STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/curvemath.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/curvemath.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tccompdragger.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tccompdragger.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tccurveeditor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tccurveeditor.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tcdesdragger.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcdesdragger.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tcfildragger.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcfildragger.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tcpeqdragger.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcpeqdragger.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tccontrolgroup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tccontrolgroup.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tcgfx.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcgfx.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tcgroupmain.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcgroups.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcgroups.h
  ${CMAKE_CURRENT_SOURCE_DIR}/tcpx7bench.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tcpx7bench.h
)
target_include_directories(modelgui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_link_libraries(modelgui PUBLIC bindings model gui appcore Qt6::Widgets)
