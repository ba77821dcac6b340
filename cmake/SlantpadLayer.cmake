# slantpad_layer(<target> DEPENDS <libs...> [PRIVATE <libs...>])
# One static library per folder, made from the folder's sources; headers are
# included by name from the folder itself. What is listed after PRIVATE (Qt,
# for the platform's parts) is used by the folder's sources only, so the
# layers above compile without its include folders.
function(slantpad_layer target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  if(ARG_PRIVATE)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE})
  endif()
endfunction()
