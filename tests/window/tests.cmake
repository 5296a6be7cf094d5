# The end-to-end window test starts its own X server (Xvfb) and drives the game with xdotool.
if(TARGET window_tests AND TARGET ballsort)
  add_dependencies(window_tests ballsort)
  add_test(NAME window.EndToEndUnderXvfb
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/xvfb_run.sh $<TARGET_FILE:window_tests>)
  set_tests_properties(window.EndToEndUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 180 LABELS window)
  # Twelve levels of the Challenge path clicked through in the window, on its own X server.
  add_test(NAME window.ChallengePlaythroughUnderXvfb
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/xvfb_run.sh $<TARGET_FILE:window_tests>
                   "WindowPlaythrough.DISABLED_*")
  set_tests_properties(window.ChallengePlaythroughUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 480
                       LABELS window)
endif()
