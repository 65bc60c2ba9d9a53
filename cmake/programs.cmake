# Each program's name, once. The targets are named after the programs they make, and every
# other place that starts one (run.sh, the tests of the README's commands, the package) reads
# these names, or the paths of the built programs, from programs.sh in the build folder.
set(RECODE_WINDOW_PROGRAM perekod)
set(RECODE_CLI_PROGRAM perekod-cli)

# Writes BUILD/programs.sh: shell assignments of each built program's target and path. Called
# once every program's target exists (the window's only where Qt was found).
function(recode_write_program_list)
  set(list "cli_target=${RECODE_CLI_PROGRAM}\ncli_program='$<TARGET_FILE:${RECODE_CLI_PROGRAM}>'\n")
  if(TARGET ${RECODE_WINDOW_PROGRAM})
    string(APPEND list "window_target=${RECODE_WINDOW_PROGRAM}\n"
                       "window_program='$<TARGET_FILE:${RECODE_WINDOW_PROGRAM}>'\n")
  else()
    string(APPEND list "window_target=\nwindow_program=\n")
  endif()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/programs.sh CONTENT "${list}")
endfunction()
