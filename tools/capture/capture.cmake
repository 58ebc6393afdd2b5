# Runs quill_capture over the snaps of a capture run in name order (m00.. then p00..):
#   cmake -DCAPTURE=quill_capture -DSNAPS=dir -DOUT=capture.gif -P capture.cmake
file(GLOB menu ${SNAPS}/m*.png)
file(GLOB page ${SNAPS}/p*.png)
list(SORT menu)
list(SORT page)
# The menu was snapped every 20 ms, the page every 40 ms.
execute_process(COMMAND ${CAPTURE} --out ${OUT} --delay 2 ${menu} --delay 4 ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quill_capture failed")
endif()
