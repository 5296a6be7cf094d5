# Warning and sanitizer flags shared by every target of the project.
add_library(ballsort_options INTERFACE)
target_compile_options(ballsort_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
target_include_directories(ballsort_options INTERFACE ${PROJECT_SOURCE_DIR})
# GCC 12 at -O3 warns about overlapping copies inside its own std::string concatenation, a known
# false positive of the compiler; the warning says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(ballsort_options INTERFACE -Wno-restrict)
endif()
if(BALLSORT_WERROR)
  target_compile_options(ballsort_options INTERFACE -Werror)
endif()
if(BALLSORT_SANITIZE)
  target_compile_options(ballsort_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
  target_link_options(ballsort_options INTERFACE -fsanitize=address,undefined)
endif()
