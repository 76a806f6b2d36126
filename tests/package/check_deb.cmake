# cpack -G DEB into OUT, then the package's files and control fields.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD}/CPackConfig.cmake -B ${OUT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${log}")
endif()
file(GLOB debs ${OUT}/quillory_*.deb)
list(LENGTH debs n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "expected one quillory_*.deb in ${OUT}, found: ${debs}")
endif()
execute_process(COMMAND ${DPKG_DEB} -c ${debs} OUTPUT_VARIABLE contents RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
foreach(path
        ./usr/bin/quillory
        ./usr/bin/quillory-batch
        ./usr/share/applications/quillory.desktop
        ./usr/share/icons/hicolor/48x48/apps/quillory.png
        ./usr/share/icons/hicolor/256x256/apps/quillory.png
        ./usr/share/metainfo/com.tallowmere.Quillory.metainfo.xml
        ./usr/share/quillory/quillory.html
        ./usr/share/man/man1/quillory.1
        ./usr/share/man/man1/quillory-batch.1
        ./usr/share/bash-completion/completions/quillory-batch)
  string(FIND "${contents}" " ${path}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${path} is not in the package:\n${contents}")
  endif()
endforeach()
if(contents MATCHES "/usr/local|/tests/|_test")
  message(FATAL_ERROR "the package holds files it should not:\n${contents}")
endif()
execute_process(COMMAND ${DPKG_DEB} -f ${debs} Package Depends OUTPUT_VARIABLE control)
# Depends come from the libraries the programs link.
foreach(dep "Package: quillory" libqt6widgets6 libqt6printsupport6 libqt6core6 libc6 libstdc)
  string(FIND "${control}" "${dep}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${dep} missing from the control fields:\n${control}")
  endif()
endforeach()
message(STATUS "${debs}:\n${control}")
