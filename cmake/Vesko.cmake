# Shared build helpers. Library targets are made from the sources found in
# their folder, so adding a file never needs a CMake edit.

set(VESKO_PCH_HEADERS
  <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant> <QtCore/QDateTime>
  <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QByteArray> <QtCore/QObject>
  <memory> <vector> <functional> <optional> <cstdint>)

# AUTOMOC hands moc the compiler's own include folders as well, and moc then
# parses the standard library behind every header: most of the autogen time.
# moc runs through a script that leaves those folders out, and for test files
# Qt's as well; its output is the same. The script is given to AUTOMOC as the
# location of Qt's moc target.
if(VESKO_MOC_WITHOUT_SYSTEM_INCLUDES AND TARGET Qt6::moc AND CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  get_target_property(_moc_configs Qt6::moc IMPORTED_CONFIGURATIONS)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _moc_config)
  set(_real_moc)
  if(_moc_config AND "${_moc_config}" IN_LIST _moc_configs)
    get_target_property(_real_moc Qt6::moc IMPORTED_LOCATION_${_moc_config})
  endif()
  if(NOT _real_moc)
    foreach(_c IN LISTS _moc_configs)
      get_target_property(_real_moc Qt6::moc IMPORTED_LOCATION_${_c})
      if(_real_moc)
        break()
      endif()
    endforeach()
  endif()
  if(NOT _real_moc)
    get_target_property(_real_moc Qt6::moc IMPORTED_LOCATION)
  endif()
  set(_moc_script ${CMAKE_BINARY_DIR}/moc-without-system-includes.sh)
  if(NOT _real_moc OR _real_moc STREQUAL _moc_script)
    message(WARNING "Qt's moc not found; AUTOMOC runs it with the compiler's include folders")
  else()
    # Single-quoted for the shell: a quote in a path ends the quoting, is
    # escaped, and quoting starts again.
    string(REPLACE "'" "'\\''" VESKO_REAL_MOC_SH "${_real_moc}")
    set(VESKO_REAL_MOC_SH "'${VESKO_REAL_MOC_SH}'")
    set(VESKO_MOC_DROP_DIRS)
    foreach(_d IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      string(REPLACE "'" "'\\''" _q "${_d}")
      list(APPEND VESKO_MOC_DROP_DIRS "'${_q}'")
    endforeach()
    list(JOIN VESKO_MOC_DROP_DIRS "|" VESKO_MOC_DROP_DIRS)
    # Test files are read with the project's own folders only: a test class's
    # moc output depends on the project types it names, not on Qt's headers
    # (scripts/check-moc-include-folders.py compares both ways).
    string(REPLACE "'" "'\\''" _src "${CMAKE_SOURCE_DIR}")
    string(REPLACE "'" "'\\''" _bin "${CMAKE_BINARY_DIR}")
    set(VESKO_MOC_OWN_ONLY_FILES "'${_src}/tests/'*")
    set(VESKO_MOC_OWN_DIRS "'${_src}'|'${_src}/'*|'${_bin}'|'${_bin}/'*")
    configure_file("${CMAKE_CURRENT_LIST_DIR}/moc_without_system_includes.sh.in" "${_moc_script}" @ONLY
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE)
    set_target_properties(Qt6::moc PROPERTIES IMPORTED_LOCATION "${_moc_script}")
    foreach(_c IN LISTS _moc_configs)
      set_target_properties(Qt6::moc PROPERTIES IMPORTED_LOCATION_${_c} "${_moc_script}")
    endforeach()
  endif()
endif()

# Each library compiles as a few large units of up to VESKO_UNITY_SIZE sources:
# most of a small unit's compile is the Qt code every unit instantiates and
# optimises again. The libraries took 43 CPU-minutes in units of 8 sources,
# 35 in units of 16 and 28 in units of 32; 64 saved little more.
# The grouping is a Python script; the test programs' grouping uses it too.
option(VESKO_UNITY_BUILD "Compile the libraries' sources in groups" ON)
set(VESKO_UNITY_SIZE 32 CACHE STRING "Sources in one unit of a library")
find_package(Python3 COMPONENTS Interpreter QUIET)
# Configuring runs the grouping script some 130 times. Through a version
# manager's shim (pyenv's is a shell script) each run took half a second, most
# of the configure step; the interpreter behind the shim takes a tenth of that.
if(Python3_Interpreter_FOUND)
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print(sys.executable)"
                  OUTPUT_VARIABLE _python_behind OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_python_behind AND EXISTS "${_python_behind}")
    set(Python3_EXECUTABLE "${_python_behind}")
  endif()
endif()
if(VESKO_UNITY_BUILD AND NOT Python3_Interpreter_FOUND)
  message(STATUS "No Python 3: the libraries compile source by source")
  set(VESKO_UNITY_BUILD OFF)
endif()

# vesko_unity_sources(<target> <out var> <cpp files>...)
# Writes the target's group units and makes the grouped sources part of them
# only. A unit includes its sources by their path below src/, not by an
# absolute path, so that the compiler cache serves a clone in another folder.
# cmake/unity_groups.py keeps files with file-local names in common apart.
function(vesko_unity_sources target out)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(list_file ${dir}/${target}.sources)
  list(JOIN ARGN "\n" text)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${text}\n" @ONLY)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/unity_groups.py ${VESKO_UNITY_SIZE} ${list_file}
                  OUTPUT_VARIABLE groups RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(WARNING "Grouping the sources of ${target} failed; they compile one by one")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\n" ";" lines "${groups}")
  set(units)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([0-9]+)\t(.+)$")
      continue()
    endif()
    set(unit ${dir}/${target}_${CMAKE_MATCH_1}.cpp)
    set(file ${CMAKE_MATCH_2})
    if(NOT unit IN_LIST units)
      list(APPEND units ${unit})
      set(content_${CMAKE_MATCH_1} "// Made by the build: a group of ${target}'s sources compiled as one unit.\n")
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${file})
    string(APPEND content_${CMAKE_MATCH_1} "#include \"${rel}\"\n")
    set_source_files_properties(${file} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  foreach(unit IN LISTS units)
    string(REGEX REPLACE "^.*_([0-9]+)\\.cpp$" "\\1" n "${unit}")
    file(CONFIGURE OUTPUT ${unit} CONTENT "${content_${n}}" @ONLY)
  endforeach()
  # Units of groups that no longer exist.
  file(GLOB old ${dir}/${target}_*.cpp)
  foreach(f IN LISTS old)
    get_filename_component(name ${f} NAME)
    if(name MATCHES "^${target}_[0-9]+\\.cpp$" AND NOT f IN_LIST units)
      file(REMOVE ${f})
    endif()
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Shared libraries: each of the several hundred test programs links most of
# the libraries, and static copies of them filled a build machine's disk.
# The fuzz targets stay static, for the sanitizer coverage of one binary.
if(VESKO_FUZZ)
  set(VESKO_LIBRARY_TYPE STATIC)
else()
  set(VESKO_LIBRARY_TYPE SHARED)
endif()

# vesko_shared_pch(<pch target> <headers>...)
# Makes, once, an object target whose precompiled header other targets reuse.
function(vesko_shared_pch pch)
  if(TARGET ${pch})
    return()
  endif()
  set(pch_src ${CMAKE_BINARY_DIR}/generated/${pch}.cpp)
  if(NOT EXISTS ${pch_src})
    file(WRITE ${pch_src} "// The precompiled header's own unit.\n")
  endif()
  add_library(${pch} OBJECT ${pch_src})
  target_link_libraries(${pch} PRIVATE Qt6::Core)
  set_target_properties(${pch} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_precompile_headers(${pch} PRIVATE ${ARGN})
endfunction()

# vesko_library(<target> DIRS <folder>... [EXCLUDE <folder>...] [ONLY <folder>] LIBS <deps>...)
# Globs *.cpp/*.h under each folder (recursively, minus EXCLUDE folders).
# Makes nothing when the folders have no sources yet.
# ONLY: the target and its users see src/<folder> alone (through a folder of
# the build tree holding a link to it), so a header of a higher layer cannot
# be included from it.
function(vesko_library target)
  cmake_parse_arguments(A "" "ONLY" "DIRS;EXCLUDE;LIBS" ${ARGN})
  set(srcs)
  foreach(d IN LISTS A_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.h)
    list(APPEND srcs ${found})
  endforeach()
  foreach(x IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${x}/")
  endforeach()
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(NOT cpps)
    return()
  endif()
  set(units)
  if(VESKO_UNITY_BUILD)
    vesko_unity_sources(${target} units ${cpps})
  endif()
  add_library(${target} ${VESKO_LIBRARY_TYPE} ${srcs} ${units})
  # The program's own libraries are installed with it (VeskoInstall.cmake).
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/src/" _at)
  if(_at EQUAL 0)
    set_property(GLOBAL APPEND PROPERTY VESKO_PROGRAM_LIBRARIES ${target})
  endif()
  if(A_ONLY)
    set(root ${CMAKE_BINARY_DIR}/include-only/${A_ONLY})
    set(link_to)
    if(IS_SYMLINK ${root}/${A_ONLY})
      file(READ_SYMLINK ${root}/${A_ONLY} link_to)
    endif()
    if(NOT link_to STREQUAL "${CMAKE_SOURCE_DIR}/src/${A_ONLY}")
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${A_ONLY} ${root}/${A_ONLY} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
  else()
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  endif()
  set(deps)
  foreach(l IN LISTS A_LIBS)
    if(TARGET ${l} OR NOT l MATCHES "^vesko_")
      list(APPEND deps ${l})
    endif()
  endforeach()
  target_link_libraries(${target} PUBLIC ${deps})
  # One precompiled header for every library: a copy per library, with its
  # debug info, took gigabytes of the build tree.
  vesko_shared_pch(vesko_pch ${VESKO_PCH_HEADERS})
  target_precompile_headers(${target} REUSE_FROM vesko_pch)
endfunction()

# vesko_test(<name> SOURCES <files>... LIBS <deps>... [DATABASE] [GUI])
# One Qt Test executable registered with CTest. Locale, time zone and display
# are pinned so output does not depend on the machine.
option(VESKO_TEST_DEBUG_INFO "Keep debug info in the test programs" OFF)

# Every test program links most of the libraries; their debug info would be
# copied into each of some two hundred programs and fill a build machine's disk.
# Symbols stay; sanitizer builds keep line numbers for their reports.
function(vesko_strip_test_debug target)
  if(NOT VESKO_TEST_DEBUG_INFO AND NOT VESKO_SANITIZE
     AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -Wl,--strip-debug)
  endif()
endfunction()

# The test programs are linked without debug info, so their own units need
# none, nor optimisation: that halves their compile, and the libraries under
# test keep both.
function(vesko_test_compile_options target)
  if(NOT VESKO_TEST_DEBUG_INFO AND NOT VESKO_SANITIZE
     AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -O0 -g0)
  endif()
endfunction()

# Every test unit includes the whole QtCore module through QtTest; parsing it
# was some three seconds of each test's compile. One precompiled copy serves
# all test programs (QtTest itself stays out: its macros differ per test).
function(vesko_test_pch target)
  if(NOT TARGET vesko_test_pch)
    vesko_shared_pch(vesko_test_pch <QtCore/QtCore> ${VESKO_PCH_HEADERS})
    vesko_test_compile_options(vesko_test_pch)
  endif()
  target_precompile_headers(${target} REUSE_FROM vesko_test_pch)
  # The moc unit is mostly empty; loading the header would be its whole cost.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# vesko_test_program(<target> <sources>...)
# The executable of one test program, or of a group of them, with the
# compile and link settings every test program has. Links are set by the caller.
function(vesko_test_program target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE Qt6::Test)
  vesko_test_pch(${target})
  vesko_test_compile_options(${target})
  if(TARGET vesko_version_stamp)
    target_link_libraries(${target} PRIVATE vesko_version_stamp)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  vesko_strip_test_debug(${target})
endfunction()

# vesko_test(<name> SOURCES <files>... LIBS <deps>... [DATABASE] [GUI] [ALONE])
# With VESKO_TEST_GROUPS, a program whose one unit is <name>.cpp ending in
# QTEST_MAIN (or its GUILESS/APPLESS forms) joins other programs in one
# executable made at the end of tests/;
# <name> is then a link to it in this folder. ALONE keeps an executable of
# its own, for a program the caller changes afterwards (its own definitions,
# dependencies or include folders).
function(vesko_test name)
  cmake_parse_arguments(A "DATABASE;GUI;ALONE" "" "SOURCES;LIBS" ${ARGN})
  set(sources)
  foreach(s IN LISTS A_SOURCES)
    get_filename_component(s ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${s})
  endforeach()
  set(cpps ${sources})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  set(grouped OFF)
  if(VESKO_TEST_GROUPS AND NOT A_ALONE AND cpps STREQUAL "${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp")
    file(READ ${cpps} text)
    if(text MATCHES "QTEST_(GUILESS_|APPLESS_)?MAIN\\([A-Za-z_][A-Za-z0-9_]*\\)"
       AND NOT text MATCHES "VESKO_REGISTER_|QTEST_SET_MAIN|QTEST_MAIN_WRAPPER|int main\\(")
      set(grouped ON)
    endif()
    # The group is made in tests/, where a folder's own imported targets are unknown.
    get_property(seen DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY IMPORTED_TARGETS)
    foreach(l IN LISTS A_LIBS)
      if(TARGET ${l} AND NOT l IN_LIST seen)
        get_target_property(imported ${l} IMPORTED)
        get_target_property(global ${l} IMPORTED_GLOBAL)
        if(imported AND NOT global)
          set(grouped OFF)
        endif()
      endif()
    endforeach()
  endif()
  if(grouped)
    set_property(GLOBAL APPEND PROPERTY VESKO_GROUPED_TESTS ${name})
    set_property(GLOBAL PROPERTY VESKO_TEST_${name}_SOURCES ${sources})
    set_property(GLOBAL PROPERTY VESKO_TEST_${name}_LIBS ${A_LIBS})
    set_property(GLOBAL PROPERTY VESKO_TEST_${name}_WHOLE)
    set_property(GLOBAL PROPERTY VESKO_TEST_${name}_DIR ${CMAKE_CURRENT_BINARY_DIR})
    add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_BINARY_DIR}/${name})
  else()
    vesko_test_program(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "TZ=UTC" "LC_ALL=C" "LANG=C"
          "VESKO_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp"
          "VESKO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  if(A_DATABASE)
    set_tests_properties(${name} PROPERTIES LABELS database)
  endif()
endfunction()

# Adds every immediate subfolder that has a CMakeLists.txt.
macro(vesko_add_subdirs)
  file(GLOB _children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_c IN LISTS _children)
    if(IS_DIRECTORY ${_c} AND EXISTS ${_c}/CMakeLists.txt)
      add_subdirectory(${_c})
    endif()
  endforeach()
endmacro()

# vesko_link_whole(<target> <libs>...)
# Links every object of the given libraries, not only those something
# references: dialogs, reports and modules register themselves by name from
# their own units, and the linker would drop a unit nobody calls directly.
# The libraries are linked normally as well, for their own dependencies.
function(vesko_link_whole target)
  get_property(grouped GLOBAL PROPERTY VESKO_GROUPED_TESTS)
  if(NOT TARGET ${target} AND target IN_LIST grouped)
    # Linked when its group's executable is made.
    set_property(GLOBAL APPEND PROPERTY VESKO_TEST_${target}_WHOLE ${ARGN})
    return()
  endif()
  set(libs)
  foreach(l IN LISTS ARGN)
    if(TARGET ${l})
      list(APPEND libs ${l})
    endif()
  endforeach()
  if(NOT libs)
    return()
  endif()
  if(VESKO_LIBRARY_TYPE STREQUAL "SHARED")
    # A shared library brings all its units; it only has to stay needed even
    # when the program calls nothing of it directly.
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
  else()
    set(files)
    foreach(l IN LISTS libs)
      list(APPEND files "$<TARGET_FILE:${l}>")
    endforeach()
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${files} "LINKER:--no-whole-archive")
  endif()
  target_link_libraries(${target} PRIVATE ${libs})
  add_dependencies(${target} ${libs})
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/VeskoTestGroups.cmake)
