# Runs one scenario script headless on its data folder (emptied first unless KEEP_DATA) and fails
# unless the game exits 0.
if(NOT KEEP_DATA)
  file(REMOVE_RECURSE ${DATA})
endif()
file(MAKE_DIRECTORY ${DATA})
separate_arguments(ARGS UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${GAME} --headless --seed 7 --script ${SCRIPT} --data-dir ${DATA} ${ARGS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: the game exited with ${status}")
endif()
