# The board's whole-program tests run the built game (autoplay, scripts with the tube command).
if(TARGET board_tests AND TARGET ballsort)
  target_sources(board_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/ProgramRunner.cpp)
  add_dependencies(board_tests ballsort)
endif()
