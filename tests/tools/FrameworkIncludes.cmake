# Fails when the framework includes the product: nothing under Sources/,
# vst3/ or fft/ may include a header of product/ (the product builds on the
# framework, never the other way round; it hands the framework what it needs
# at load, as the wrapper's instance hooks show).
#
#   cmake -DROOT=<source tree> -P FrameworkIncludes.cmake

if(NOT ROOT)
  message(FATAL_ERROR "ROOT not given")
endif()
set(found "")
foreach(folder Sources vst3 fft)
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cpp"
       "${ROOT}/${folder}/*.inc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](\\.\\./)*product/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH relative "${ROOT}" "${source}")
      string(STRIP "${line}" line)
      list(APPEND found "${relative}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "the framework includes the product:\n  ${text}")
endif()
message(STATUS "nothing under Sources/, vst3/ or fft/ includes product/")
