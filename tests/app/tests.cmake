# The program tests run the built game.
if(TARGET app_tests AND TARGET ballsort)
  add_dependencies(app_tests ballsort)
endif()
