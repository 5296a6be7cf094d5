# The game installs like a desktop program: into a temporary prefix (started from another folder
# afterwards) and as a Debian package.
if(TARGET ballsort)
  add_test(NAME install.IntoAPrefixAndRunFromAnotherFolder
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install.IntoAPrefixAndRunFromAnotherFolder PROPERTIES LABELS install TIMEOUT 120)
  add_test(NAME install.DebianPackage COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deb_test.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(install.DebianPackage PROPERTIES LABELS install TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()
