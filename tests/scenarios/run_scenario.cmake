# Runs one scenario script headless on its data folder (emptied first unless KEEP_DATA) and fails
# unless the game exits 0.
if(NOT KEEP_DATA)
  file(REMOVE_RECURSE ${DATA})
endif()
file(MAKE_DIRECTORY ${DATA})
separate_arguments(ARGS UNIX_COMMAND "${ARGS}")
# No scenario reaches the network: the connectivity check asks a port where nothing listens.
execute_process(COMMAND ${GAME} --headless --seed 7 --script ${SCRIPT} --data-dir ${DATA}
                --connectivity-url http://127.0.0.1:1/ ${ARGS}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SCRIPT}: the game exited with ${status}")
endif()
