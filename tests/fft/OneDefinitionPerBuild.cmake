# Fails when a weak symbol (inline function, template, inline variable) is
# defined by the objects of more than one FFT build: the linker keeps one copy
# for all of them, so one build could run another's instructions.
#
#   cmake -DNM=nm -DBUILDS="Sse3|Ssse3|..." -DOBJECTS_<build>="a.o|b.o|..." -P OneDefinitionPerBuild.cmake
#
# Only mangled names are handled, so no list splitting meets brackets or blanks.
# Allowed: type descriptions (plain data, the same in every build) and the
# conversion of std::integral_constant, a library template answering a constant.

set(allowed "^_ZT[IS]" "^_ZNKSt17integral_constant")

string(REPLACE "|" ";" builds "${BUILDS}")
set(owners "")
foreach(build IN LISTS builds)
  string(REPLACE "|" ";" objects "${OBJECTS_${build}}")
  if(NOT objects)
    message(FATAL_ERROR "no objects given for build ${build}")
  endif()
  execute_process(COMMAND ${NM} --defined-only ${objects} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} failed on the objects of build ${build}")
  endif()
  string(REGEX MATCHALL "[0-9a-f]+ [WVu] [^\n]+" weak "${listing}")
  set(names "")
  foreach(line IN LISTS weak)
    string(REGEX REPLACE "^[0-9a-f]+ [WVu] " "" name "${line}")
    set(keep TRUE)
    foreach(pattern IN LISTS allowed)
      if(name MATCHES "${pattern}")
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND names "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    string(MAKE_C_IDENTIFIER "seen_${name}" key)
    list(APPEND ${key} ${build})
    list(APPEND owners ${key})
    set(name_of_${key} "${name}")
  endforeach()
endforeach()

list(REMOVE_DUPLICATES owners)
set(shared "")
foreach(key IN LISTS owners)
  list(LENGTH ${key} count)
  if(count GREATER 1)
    string(APPEND shared "  ${name_of_${key}} (${${key}})\n")
  endif()
endforeach()

if(shared)
  message(FATAL_ERROR "weak symbols defined by more than one FFT build (give them internal linkage; "
                      "demangle with c++filt):\n${shared}")
endif()
list(LENGTH owners checked)
message(STATUS "no weak symbol shared between builds (${checked} weak symbols checked)")
