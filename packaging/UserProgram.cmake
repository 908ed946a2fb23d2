# The programs the project builds for its users declare themselves here, each once in
# its own CMakeLists: tarvo_user_program(target SUMMARY "what it does, lower case").
# A declared program is installed and gets a man page that help2man makes from its
# --help and --version (with packaging/man/<target>.h2m added when there is one); the
# package test reads the list back. On Windows it carries a version resource made from
# the project's version (packaging/windows/version.rc.in). Tests, the simulated cable and the benchmarks are
# never declared, so no installation carries them.
find_program(HELP2MAN help2man)
find_program(GZIP gzip)
set_property(GLOBAL PROPERTY TARVO_USER_PROGRAMS "")
if(WIN32)
  enable_language(RC)
endif()

# The project's version as Windows' resources and manifests take it, four numbers that read
# as the version is written: 1.01 is 1,0,1,0 in a version resource (TARVO_VERSION_NUMBERS)
# and 1.0.1.0 in a manifest (TARVO_VERSION_DOTTED), the two digits of a two-part version's
# minor each a number, so that 1.01, 1.02 and 1.10 follow each other as the releases do;
# 2.3.4 is 2.3.4.0. Leading zeros are dropped (the resource compiler would read them as
# octal). Strings keep the version as written.
set(tarvo_version_written ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
    ${PROJECT_VERSION_TWEAK})
if(PROJECT_VERSION_PATCH STREQUAL "" AND PROJECT_VERSION_MINOR MATCHES "^([0-9])([0-9])$")
  set(tarvo_version_written ${PROJECT_VERSION_MAJOR} ${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endif()
set(tarvo_version_parts "")
foreach(index RANGE 3)
  list(LENGTH tarvo_version_written count)
  set(number 0)
  if(index LESS count)
    list(GET tarvo_version_written ${index} number)
  endif()
  string(REGEX REPLACE "^0+([0-9])" "\\1" number "${number}")
  list(APPEND tarvo_version_parts ${number})
endforeach()
list(JOIN tarvo_version_parts "," TARVO_VERSION_NUMBERS)
list(JOIN tarvo_version_parts "." TARVO_VERSION_DOTTED)

# The version resource of a Windows program.
function(tarvo_add_version_resource target summary)
  set(TARVO_PROGRAM ${target})
  string(SUBSTRING "${summary}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  set(TARVO_PROGRAM_DESCRIPTION "${first}${rest}")
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()

function(tarvo_user_program target)
  cmake_parse_arguments(PROGRAM "" "SUMMARY" "" ${ARGN})
  if(NOT PROGRAM_SUMMARY)
    message(FATAL_ERROR "tarvo_user_program(${target}): SUMMARY is missing")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set_property(GLOBAL APPEND PROPERTY TARVO_USER_PROGRAMS ${target})
  if(WIN32)
    tarvo_add_version_resource(${target} "${PROGRAM_SUMMARY}")
  endif()

  if(CMAKE_CROSSCOMPILING)
    return()  # help2man runs the program, which cannot run here
  endif()
  if(NOT HELP2MAN OR NOT GZIP)
    message(WARNING "help2man or gzip not found: ${target} is installed without its man page "
                    "(scripts/deps package installs them)")
    return()
  endif()
  set(extra ${PROJECT_SOURCE_DIR}/packaging/man/${target}.h2m)
  set(include_extra "")
  set(extra_depends "")
  if(EXISTS ${extra})
    # The page names the project's files as the build names them (@TARVO_DEVICE_RULE_FILE@).
    set(configured_extra ${CMAKE_CURRENT_BINARY_DIR}/${target}.h2m)
    configure_file(${extra} ${configured_extra} @ONLY)
    set(include_extra --include=${configured_extra})
    set(extra_depends ${configured_extra})
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${HELP2MAN} --no-info --section=1 --name=${PROGRAM_SUMMARY} ${include_extra}
            --output=${page} $<TARGET_FILE:${target}>
    # help2man keeps a titled block of --help ("Exit status:") as a subsection of OPTIONS;
    # the exit statuses get the section of their own that man pages have for them.
    COMMAND sed -i "s/^\\.SS \"Exit status:\"$/.SH \"EXIT STATUS\"/" ${page}
    COMMAND ${GZIP} -9nf ${page}
    DEPENDS ${target} ${extra_depends}
    COMMENT "Man page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The declared programs, one a line, in <build>/user-programs.txt once the whole project is
# read: scripts/cross-windows builds and ships exactly these.
function(tarvo_write_user_programs)
  get_property(programs GLOBAL PROPERTY TARVO_USER_PROGRAMS)
  list(JOIN programs "\n" text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/user-programs.txt CONTENT "${text}\n")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvo_write_user_programs)
