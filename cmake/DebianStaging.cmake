# Runs inside cpack after the staging install and makes the tree what Debian
# expects of a package: manual pages and the changelog compressed with
# gzip -9n (no name or time stamp in the header, so builds repeat), and the
# binaries without the compiler's notes, as dh_strip leaves them.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(GLOB_RECURSE compressed "${root}/*/share/man/man*/*.[1-9]" "${root}/share/man/man*/*.[1-9]"
                             "${root}/*/share/doc/*/changelog" "${root}/share/doc/*/changelog")
foreach(path IN LISTS compressed)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${path}")
  endif()
endforeach()
file(GLOB_RECURSE programs "${root}/*/bin/*" "${root}/bin/*")
foreach(path IN LISTS programs)
  execute_process(COMMAND objcopy --remove-section=.comment --remove-section=.note "${path}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${path}")
  endif()
endforeach()
