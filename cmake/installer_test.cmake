# installer_add_test(<name> SOURCES ... [LIBS ...] [WINDOWS_ONLY] [RESOURCES] [LABELS ...]
#                    [RESOURCE_LOCK <lock>] [DEPENDS <targets>...] [WRAPPER <command>...])
# One test program per call, registered as one ctest entry. In the Windows build ctest runs it
# under Wine through the crosscompiling emulator; the environment gives it the loopback ports
# and the helper scripts it may need. WRAPPER runs it as `<command>... <emulator> <program>`, for
# a command that starts servers around the test and stops them after (tests/support/with_servers.py).
function(installer_add_test name)
  cmake_parse_arguments(T "WINDOWS_ONLY;RESOURCES" "RESOURCE_LOCK" "SOURCES;LIBS;LABELS;DEPENDS;WRAPPER" ${ARGN})
  if(T_WINDOWS_ONLY AND NOT WIN32)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main gtest)
  if(T_RESOURCES AND WIN32)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:installer_resources>)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests ${CMAKE_BINARY_DIR}/generated)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(T_WRAPPER)
    add_test(NAME ${name} COMMAND ${T_WRAPPER} ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(T_RESOURCE_LOCK)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS "${T_LABELS}"
    ENVIRONMENT "INSTALLER_SOURCE_DIR=${CMAKE_SOURCE_DIR};INSTALLER_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()
