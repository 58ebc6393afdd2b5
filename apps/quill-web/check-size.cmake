# Fails the build when the one-file edition is over its budget, as it is and gzipped.
#   cmake -DFILE=quill.html -DMAX_BYTES=N -DMAX_GZIP_BYTES=N -P check-size.cmake
file(SIZE "${FILE}" bytes)
get_filename_component(name "${FILE}" NAME)
set(gzipped "${FILE}.size-check.gz")
file(ARCHIVE_CREATE OUTPUT "${gzipped}" PATHS "${FILE}" FORMAT raw COMPRESSION GZip)
file(SIZE "${gzipped}" gzip_bytes)
file(REMOVE "${gzipped}")
message(STATUS "${name}: ${bytes} bytes, ${gzip_bytes} gzipped (at most ${MAX_BYTES} and ${MAX_GZIP_BYTES})")
if(bytes GREATER MAX_BYTES OR gzip_bytes GREATER MAX_GZIP_BYTES)
  file(REMOVE "${FILE}")
  message(FATAL_ERROR "${name} is too big: ${bytes} bytes (at most ${MAX_BYTES}), ${gzip_bytes} gzipped "
                      "(at most ${MAX_GZIP_BYTES}). The program, the music and the data all go into it: "
                      "shrink one of them.")
endif()
