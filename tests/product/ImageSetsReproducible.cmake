# Runs the image-set generator again into OUT for the sets in NAMES (a
# "|"-separated list) and compares every file with the build's copy in BUILT.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
string(REPLACE "|" ";" names "${NAMES}")
execute_process(COMMAND "${GENERATOR}" "${OUT}" ${names} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "zan_imagesetgen failed: ${result}")
endif()
foreach(name IN LISTS names)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${BUILT}/${name}.is" "${OUT}/${name}.is"
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name}.is differs between two runs")
  endif()
endforeach()
