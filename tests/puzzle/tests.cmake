# The committed level catalogue must pass the validator: every level a legal board, solvable within
# its move-limit table entry, and no path longer than its table.
if(TARGET ballsort-levels)
  add_test(NAME levels_validate
           COMMAND ballsort-levels validate --levels ${PROJECT_SOURCE_DIR}/assets/levels)
  set_tests_properties(levels_validate PROPERTIES LABELS puzzle TIMEOUT 600)
endif()
