# check_download_host_schemes(<primary> <secondary> <release keys> <result variable>)
# Sets the result to "" when the hosts may be built, else to why not: hosts that mix https:// and
# plain HTTP let whoever blocks the HTTPS host move every installation to plain HTTP unnoticed,
# where anyone on the path chooses what is installed; only a signature keeps that release honest.
function(check_download_host_schemes primary secondary keys result)
  set(tls 0)
  set(plain 0)
  foreach(host IN ITEMS "${primary}" "${secondary}")
    if(host MATCHES "^[Hh][Tt][Tt][Pp][Ss]://")
      math(EXPR tls "${tls} + 1")
    else()
      math(EXPR plain "${plain} + 1")
    endif()
  endforeach()
  if(tls GREATER 0 AND plain GREATER 0 AND keys STREQUAL "")
    set(${result} "INSTALLER_PRIMARY_HOST (${primary}) and INSTALLER_SECONDARY_HOST (${secondary}) mix https:// and \
plain HTTP: whoever blocks the HTTPS host would move every installation to plain HTTP, where anyone on the path \
chooses what is installed. Give both hosts the same scheme, or set INSTALLER_RELEASE_PUBLIC_KEY so that only signed \
releases are accepted." PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()
