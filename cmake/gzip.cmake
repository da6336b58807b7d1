# SPDX-License-Identifier: MIT
# cmake -DIN=file -DOUT=file.gz -P gzip.cmake: the file compressed at the
# highest level, without its name and time, so equal inputs give equal bytes
# (what Debian wants of manual pages and changelogs).
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND gzip -9 -n -c ${IN} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "gzip ${IN}: ${status}")
endif()
