# Warning and sanitizer flags shared by every target of the project.
add_library(ballsort_options INTERFACE)
target_compile_options(ballsort_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_include_directories(ballsort_options INTERFACE ${PROJECT_SOURCE_DIR})
if(BALLSORT_WERROR)
  target_compile_options(ballsort_options INTERFACE -Werror)
endif()
if(BALLSORT_SANITIZE)
  target_compile_options(ballsort_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(ballsort_options INTERFACE -fsanitize=address,undefined)
endif()
