# cmake -P download_hosts_test.cmake: the build's check of the download hosts' schemes, as a table.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/download_hosts.cmake)

set(key "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")
# primary | secondary | keys | refused (1) or built (0)
set(cases
  "127.0.0.1:28081|127.0.0.2:28082||0"
  "https://dl1.example.com|https://dl2.example.com:8443||0"
  "https://dl1.example.com|dl2.example.com||1"
  "http://dl1.example.com|HTTPS://dl2.example.com||1"
  "https://dl1.example.com|dl2.example.com|${key}|0")
set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 primary)
  list(GET fields 1 secondary)
  list(GET fields 2 keys)
  list(GET fields 3 refused)
  check_download_host_schemes("${primary}" "${secondary}" "${keys}" problem)
  if(refused AND NOT problem MATCHES "mix https:// and plain HTTP.*INSTALLER_RELEASE_PUBLIC_KEY")
    message(SEND_ERROR "${primary} and ${secondary} were not refused with the reason: '${problem}'")
  elseif(NOT refused AND problem)
    message(SEND_ERROR "${primary} and ${secondary} were refused: ${problem}")
  endif()
endforeach()
