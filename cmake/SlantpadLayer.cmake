# slantpad_layer(<target> DEPENDS <libs...> [PRIVATE <libs...>])
# One static library per folder, made from the folder's sources; headers are
# included by name from the folder itself. What is listed after PRIVATE (Qt,
# for the platform's parts) is used by the folder's sources only, so the
# layers above compile without its include folders.
#
# A platform part keeps the headers that carry Qt in its qt/ folder. They are
# private to it: <target>_qt is an interface target with that folder and the
# PRIVATE libraries, for the part itself, for the platform parts above it that
# build on its Qt side, and for the tests.
function(slantpad_layer target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/qt)
    slantpad_qt_side(${target}_qt ${CMAKE_CURRENT_SOURCE_DIR}/qt ${ARG_PRIVATE})
    target_link_libraries(${target} PRIVATE ${target}_qt)
  elseif(ARG_PRIVATE)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE})
  endif()
endfunction()

# slantpad_qt_side(<name> <folder> <libs...>): the interface target of a
# part's Qt-carrying headers.
function(slantpad_qt_side name folder)
  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${folder})
  target_link_libraries(${name} INTERFACE ${ARGN})
endfunction()
