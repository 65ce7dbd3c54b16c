# zan_compile_definitions(target OUTPUT_DIR dir SOURCES doc.xml ...)
#
# Compiles authored definition documents with the host tool zan_defc into
# `dir`, each output named like its source ("SharedData.xml"), and makes
# `target` depend on them; embed them afterwards with
#   zan_embed_resources(target NAME table NAMED "SharedData.xml" dir/SharedData.xml)
# Relative sources are relative to the calling folder.
function(zan_compile_definitions target)
  cmake_parse_arguments(D "" "OUTPUT_DIR" "SOURCES" ${ARGN})
  if(NOT D_OUTPUT_DIR)
    message(FATAL_ERROR "zan_compile_definitions: OUTPUT_DIR is required")
  endif()
  set(outputs "")
  foreach(file IN LISTS D_SOURCES)
    get_filename_component(path "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    set(output "${D_OUTPUT_DIR}/${name}")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${D_OUTPUT_DIR}"
      COMMAND zan_defc "${path}" "${output}"
      DEPENDS zan_defc "${path}"
      COMMENT "Compiling definition document ${name}"
      VERBATIM)
    list(APPEND outputs "${output}")
  endforeach()
  target_sources(${target} PRIVATE ${outputs})
endfunction()
