# The server-method generator: built first, then run on the catalogue to
# write the client classes and the server-side dispatch.

add_library(vesko_proxygen_lib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ProxyCatalogue.cpp ${CMAKE_CURRENT_LIST_DIR}/ProxyCatalogue.h
  ${CMAKE_CURRENT_LIST_DIR}/ProxyWriter.cpp ${CMAKE_CURRENT_LIST_DIR}/ProxyWriter.h)
target_link_libraries(vesko_proxygen_lib PUBLIC Qt6::Core)
target_include_directories(vesko_proxygen_lib PUBLIC ${CMAKE_CURRENT_LIST_DIR})
add_executable(vesko_proxygen ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(vesko_proxygen PRIVATE vesko_proxygen_lib)

# vesko_proxy_generate(NAME <n> CLIENT_DIR <dir> DISPATCH_DIR <dir>
#   [CLIENT_UNIT <unit>] [DISPATCH_UNIT <unit>]
#   [CLIENT_TARGET <target>] [DISPATCH_TARGET <target>] CATALOGUES <file>...)
# The files written follow from the class lines of the catalogues.
function(vesko_proxy_generate)
  cmake_parse_arguments(A "" "NAME;CLIENT_DIR;DISPATCH_DIR;CLIENT_UNIT;DISPATCH_UNIT;CLIENT_TARGET;DISPATCH_TARGET"
                        "CATALOGUES;SEARCH_DIRS" ${ARGN})
  if(NOT A_CLIENT_UNIT)
    set(A_CLIENT_UNIT VeskoAppServerProxy)
  endif()
  if(NOT A_DISPATCH_UNIT)
    set(A_DISPATCH_UNIT VeskoAppServerDispatch)
  endif()
  # A class gets its dispatch once its server header exists; a header that
  # appears later re-runs the configure through the library globs.
  set(classes)
  set(available)
  foreach(c IN LISTS A_CATALOGUES)
    file(STRINGS ${c} lines REGEX "^[ \t]*class[ \t]+[A-Za-z_0-9]+")
    foreach(l IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*class[ \t]+([A-Za-z_0-9]+).*" "\\1" n "${l}")
      list(APPEND classes ${n})
      if(l MATCHES "server[ \t]+\"([^\"]+)\"")
        set(header "${CMAKE_MATCH_1}")
        foreach(d IN LISTS A_SEARCH_DIRS)
          if(EXISTS "${d}/${header}")
            list(APPEND available ${n})
            break()
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
  string(REPLACE ";" "," available_arg "${available}")
  set(client_out ${A_CLIENT_DIR}/${A_CLIENT_UNIT}.h)
  set(dispatch_out ${A_DISPATCH_DIR}/${A_DISPATCH_UNIT}.h ${A_DISPATCH_DIR}/${A_DISPATCH_UNIT}.cpp)
  foreach(n IN LISTS classes)
    list(APPEND client_out ${A_CLIENT_DIR}/${n}Client.h ${A_CLIENT_DIR}/${n}Client.cpp)
    list(APPEND dispatch_out ${A_DISPATCH_DIR}/${n}Dispatch.cpp)
  endforeach()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${A_NAME}.stamp)
  add_custom_command(OUTPUT ${stamp}
    BYPRODUCTS ${client_out} ${dispatch_out}
    COMMAND vesko_proxygen --client-dir ${A_CLIENT_DIR} --dispatch-dir ${A_DISPATCH_DIR}
            --client-unit ${A_CLIENT_UNIT} --dispatch-unit ${A_DISPATCH_UNIT} --available "${available_arg}"
            ${A_CATALOGUES}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS vesko_proxygen ${A_CATALOGUES}
    COMMENT "Server-method classes from the catalogue (${A_NAME})"
    VERBATIM)
  add_custom_target(${A_NAME} DEPENDS ${stamp})
  if(A_CLIENT_TARGET)
    target_sources(${A_CLIENT_TARGET} PRIVATE ${client_out})
    vesko_proxy_group_units(${A_CLIENT_TARGET} client ${A_CLIENT_DIR} 48 ${client_out})
    add_dependencies(${A_CLIENT_TARGET} ${A_NAME})
  endif()
  if(A_DISPATCH_TARGET)
    target_sources(${A_DISPATCH_TARGET} PRIVATE ${dispatch_out})
    vesko_proxy_group_units(${A_DISPATCH_TARGET} dispatch ${A_DISPATCH_DIR} 24 ${dispatch_out})
    add_dependencies(${A_DISPATCH_TARGET} ${A_NAME})
  endif()
endfunction()

# Each written class compiled on its own paid the whole header set again for a
# few lines of code: some 260 units and a third of a cold build on two cores.
# They compile in groups instead (48 client classes or 24 dispatchers a unit:
# 5.6 CPU-minutes in groups of 16 and 8, 3.2 in these); the written files stay
# sources of the target (not compiled themselves) so the generator still runs
# before them.
function(vesko_proxy_group_units target kind dir size)
  if(NOT VESKO_UNITY_BUILD)
    return()
  endif()
  set(cpps ${ARGN})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  set_source_files_properties(${cpps} PROPERTIES HEADER_FILE_ONLY ON)
  set(unit_dir ${CMAKE_CURRENT_BINARY_DIR}/proxygroups/${target})
  set(units)
  set(body "")
  set(count 0)
  set(index 0)
  foreach(f IN LISTS cpps)
    # Included through the folder's own path, so the text holds no absolute
    # path and a clone in another folder still hits the compiler cache.
    file(RELATIVE_PATH rel ${dir} ${f})
    string(APPEND body "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    list(LENGTH cpps total)
    math(EXPR seen "${index} * ${size} + ${count}")
    if(count EQUAL size OR seen EQUAL total)
      set(unit ${unit_dir}/${kind}_group_${index}.cpp)
      set(old "")
      if(EXISTS ${unit})
        file(READ ${unit} old)
      endif()
      if(NOT old STREQUAL body)
        file(WRITE ${unit} "${body}")
      endif()
      list(APPEND units ${unit})
      set(body "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  target_sources(${target} PRIVATE ${units})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
