# The committed level catalogue must pass the validator: every level a legal board, solvable within
# its move-limit table entry, and no path longer than its table.
if(TARGET ballsort-levels)
  add_test(NAME levels_validate
           COMMAND ballsort-levels validate --levels ${PROJECT_SOURCE_DIR}/assets/levels)
  set_tests_properties(levels_validate PROPERTIES LABELS puzzle TIMEOUT 600)

  # A broken catalogue fails, and the report names the file, the line and the reason.
  set(bad ${CMAKE_CURRENT_SOURCE_DIR}/puzzle/data)
  add_test(NAME levels_validate_rejects_bad_files
           COMMAND ballsort-levels validate --levels ${bad}/bad_levels)
  set_tests_properties(levels_validate_rejects_bad_files PROPERTIES LABELS puzzle WILL_FAIL TRUE)
  add_test(NAME levels_validate_reports_bad_lines
           COMMAND ballsort-levels validate --levels ${bad}/bad_levels)
  set_tests_properties(levels_validate_reports_bad_lines PROPERTIES LABELS puzzle
      PASS_REGULAR_EXPRESSION
      "Levels.txt:2: level 2: malformed level line: expected \",\" between tubes at column 7\n  Levels.txt:3: level 3: tube 1 holds 8 balls, above 7\n  Levels.txt:4: not a level line")

  add_test(NAME levels_sort_rejects_bad_bands
           COMMAND ballsort-levels sort --input ${bad}/tiny_profile.json --bands ${bad}/bad_bands.json
                   --output ${CMAKE_CURRENT_BINARY_DIR}/never_written.txt)
  set_tests_properties(levels_sort_rejects_bad_bands PROPERTIES LABELS puzzle WILL_FAIL TRUE)

  add_test(NAME levels_generate_and_sort_repeatable
           COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:ballsort-levels> -DPROFILE=${bad}/tiny_profile.json
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/generate_check -P ${CMAKE_CURRENT_SOURCE_DIR}/puzzle/GenerateAndSort.cmake)
  set_tests_properties(levels_generate_and_sort_repeatable PROPERTIES LABELS puzzle)
endif()
