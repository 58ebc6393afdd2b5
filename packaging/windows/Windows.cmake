# The Windows edition (included from apps/ in a MinGW-w64 build): the programs' icon, version
# and manifest; quill.exe a GUI program (no console window of its own); and the zip for readers,
# build-windows/quill-windows-x64.zip (target quill_windows_zip).
set(windows_dir ${PROJECT_SOURCE_DIR}/packaging/windows)
set(windows_out ${CMAKE_BINARY_DIR}/windows)

# The icon: the one the Linux build cuts out of the menu picture, at 64, 128 and 256 pixels.
set(icon_pngs)
foreach(scale 1 2 4)
  math(EXPR size "64 * ${scale}")
  set(png ${windows_out}/icon-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_out}
    COMMAND quill_icon --png ${PROJECT_SOURCE_DIR}/content/menu.png --crop 26,56,64 --scale ${scale} --out ${png}
    DEPENDS ${PROJECT_SOURCE_DIR}/content/menu.png
    VERBATIM)
  list(APPEND icon_pngs ${png})
endforeach()
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(QUILL_ICON ${windows_out}/quill.ico)
add_custom_command(
  OUTPUT ${QUILL_ICON}
  COMMAND ${Python3_EXECUTABLE} ${windows_dir}/make-ico.py ${QUILL_ICON} ${icon_pngs}
  DEPENDS ${windows_dir}/make-ico.py ${icon_pngs}
  COMMENT "Packing the icon for Windows"
  VERBATIM)
add_custom_target(quill_windows_icon DEPENDS ${QUILL_ICON})

# One resource script a program: its own name and description in the version.
set(QUILL_MANIFEST ${windows_dir}/quill.manifest)
foreach(entry "quill=QUILL, issue 1" "quill-replay=QUILL's headless runner" "quill-export=QUILL's text export")
  string(REGEX MATCH "^[^=]+" QUILL_PROGRAM "${entry}")
  string(REGEX REPLACE "^[^=]+=" "" QUILL_DESCRIPTION "${entry}")
  set(rc ${windows_out}/${QUILL_PROGRAM}.rc)
  configure_file(${windows_dir}/quill.rc.in ${rc} @ONLY)
  target_sources(${QUILL_PROGRAM} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${QUILL_ICON};${QUILL_MANIFEST}")
  add_dependencies(${QUILL_PROGRAM} quill_windows_icon)
endforeach()
set_target_properties(quill PROPERTIES WIN32_EXECUTABLE TRUE)

# The reader's README in Windows' line ends.
file(READ ${windows_dir}/README.txt readme)
string(REPLACE "\n" "\r\n" readme "${readme}")
file(WRITE ${windows_out}/zip/README.txt "${readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${windows_dir}/README.txt)

# The zip: the programs, the data files, the README and the licences (ours when there is one,
# and those of the libraries scripts/windows-build.sh put beside them).
set(QUILL_WINDOWS_LICENCES "" CACHE PATH "The folder of the libraries' licence texts")
set(zip ${CMAKE_BINARY_DIR}/quill-windows-x64.zip)
set(zip_root ${windows_out}/zip)
set(own_licence)
set(zip_files quill.exe quill-replay.exe quill-export.exe QUILLDAT.DAT Music.mod README.txt licences)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  set(own_licence COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${zip_root}/LICENSE.txt)
  list(APPEND zip_files LICENSE.txt)
endif()
add_custom_target(quill_windows_zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip_root}/licences ${zip}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quill> $<TARGET_FILE:quill-replay> $<TARGET_FILE:quill-export>
          ${QUILL_DATA_DIR}/QUILLDAT.DAT ${QUILL_DATA_DIR}/Music.mod ${zip_root}/
  COMMAND ${CMAKE_STRIP} ${zip_root}/quill.exe ${zip_root}/quill-replay.exe ${zip_root}/quill-export.exe
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${QUILL_WINDOWS_LICENCES} ${zip_root}/licences
  ${own_licence}
  COMMAND ${CMAKE_COMMAND} -E chdir ${zip_root} ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip -- ${zip_files}
  DEPENDS quill quill-replay quill-export quill_data_file quill_music
  COMMENT "Packing ${zip}"
  VERBATIM)
