# zan_embed_resources(target NAME table [FILES path ...] [NAMED name path ...])
#
# Embeds files into `target` as the resource table `zan::<table>` (rows
# {blob, name}, a null row at the end; register it with
# zan::registerResourceTable). FILES rows are named by the file's name,
# NAMED rows by the name given before each path; the rows follow the FILES
# first, then the NAMED pairs, each in the order given. Relative paths are
# relative to the calling folder; generated files may be listed too.
function(zan_embed_resources target)
  cmake_parse_arguments(R "" "NAME" "FILES;NAMED" ${ARGN})
  if(NOT R_NAME MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "zan_embed_resources: NAME must be a C++ identifier, got '${R_NAME}'")
  endif()
  list(LENGTH R_NAMED named_length)
  math(EXPR odd "${named_length} % 2")
  if(odd)
    message(FATAL_ERROR "zan_embed_resources: NAMED takes pairs of name and path")
  endif()

  set(manifest "")
  set(paths "")
  foreach(file IN LISTS R_FILES)
    get_filename_component(path "${file}" ABSOLUTE)
    get_filename_component(name "${file}" NAME)
    string(APPEND manifest "${name}\n${path}\n")
    list(APPEND paths "${path}")
  endforeach()
  if(named_length GREATER 0)
    math(EXPR last "${named_length} - 1")
    foreach(i RANGE 0 ${last} 2)
      math(EXPR j "${i} + 1")
      list(GET R_NAMED ${i} name)
      list(GET R_NAMED ${j} file)
      get_filename_component(path "${file}" ABSOLUTE)
      string(APPEND manifest "${name}\n${path}\n")
      list(APPEND paths "${path}")
    endforeach()
  endif()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/zan_resources")
  set(manifest_file "${dir}/${target}_${R_NAME}.txt")
  set(source "${dir}/${target}_${R_NAME}.cpp")
  file(GENERATE OUTPUT "${manifest_file}" CONTENT "${manifest}")
  add_custom_command(
    OUTPUT "${source}"
    COMMAND zan_embed "${manifest_file}" "${source}" ${R_NAME}
    DEPENDS zan_embed "${manifest_file}" ${paths}
    COMMENT "Embedding resources ${R_NAME} into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${source}")
  # Each embedded set names its blobs alike, so it stays a source of its own.
  set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_link_libraries(${target} PRIVATE zan_core)
endfunction()
