# Checks pstdump's output format and exit statuses on sample files (run by ctest, natively or
# under wine through RUNNER):
#   cmake -DPSTDUMP=<exe> [-DRUNNER=<wine-run.sh>] -DSAMPLES=<dir> -DDATA=<dir> -P pstdump_check.cmake
set(failures 0)
if(NOT EXISTS ${SAMPLES}/uni-fai-items.pst)
  # The line scripts/test counts among the skipped tests.
  message("sample PST files not found at ${SAMPLES}: skipped")
  return()
endif()

function(run_pstdump)
  execute_process(COMMAND ${RUNNER} ${PSTDUMP} ${ARGN}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(rc "${rc}" PARENT_SCOPE)
endfunction()

function(fail what)
  message(SEND_ERROR "pstdump: ${what}")
endfunction()

# Output equal to a stored expectation.
foreach(c "items-ansi-sample2:--items;${SAMPLES}/ansi-sample2.pst"
          "uni-fai-items:${SAMPLES}/uni-fai-items.pst"
          "items-uni-msg-in-msg:${SAMPLES}/uni-msg-in-msg.pst;--items")
  string(REPLACE ":" ";" parts "${c}")
  list(GET parts 0 name)
  list(SUBLIST parts 1 -1 args)
  run_pstdump(${args})
  file(READ ${DATA}/pstdump-${name}.txt expected)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    fail("${name}: exit ${rc}, output differs:\n${out}\n--- expected ---\n${expected}\n${err}")
  endif()
endforeach()

# A store with a password: refused without it, read with it.
run_pstdump(${SAMPLES}/uni-2007-pw.pst)
if(rc EQUAL 0 OR NOT err MATCHES "password")
  fail("no password: exit ${rc}, '${err}'")
endif()
run_pstdump(--password a1sellers ${SAMPLES}/uni-2007-pw.pst)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^\\\\\\\\a1sellers\t0\t\n\\\\\\\\a1sellers\\\\Deleted Items\t17\t\n$")
  fail("password: exit ${rc}, '${out}' '${err}'")
endif()

# Errors: a message on standard error and a non-zero exit; usage errors exit with 2.
run_pstdump(${SAMPLES}/broken-header-crc.pst)
if(NOT rc EQUAL 1 OR NOT err MATCHES "The file is damaged" OR NOT out STREQUAL "")
  fail("damaged file: exit ${rc}, '${err}'")
endif()
run_pstdump(${SAMPLES}/no-such-file.pst)
if(NOT rc EQUAL 1 OR NOT err MATCHES "does not exist")
  fail("missing file: exit ${rc}, '${err}'")
endif()
foreach(args "" "--bogus;x.pst" "a.pst;b.pst" "--password")
  run_pstdump(${args})
  if(NOT rc EQUAL 2 OR NOT err MATCHES "usage")
    fail("usage '${args}': exit ${rc}, '${err}'")
  endif()
endforeach()
