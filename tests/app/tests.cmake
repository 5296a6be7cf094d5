# The program tests run the built game; the asset lookup is tested on its own as well.
if(TARGET app_tests AND TARGET ballsort)
  add_dependencies(app_tests ballsort)
  target_sources(app_tests PRIVATE ${PROJECT_SOURCE_DIR}/app/AssetsFolder.cpp)
endif()
