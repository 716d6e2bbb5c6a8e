# Reruns tools/gen-decoder-tables.py into WORK_DIR (a fresh copy of the generator's inputs) and
# fails when any table it writes differs from the one committed under SOURCE_DIR.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/decoder ${WORK_DIR}/tools)
file(COPY ${SOURCE_DIR}/tools/tables DESTINATION ${WORK_DIR}/tools)
execute_process(COMMAND ${Python3_EXECUTABLE} ${SOURCE_DIR}/tools/gen-decoder-tables.py ${WORK_DIR}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "tools/gen-decoder-tables.py failed (${result})")
endif()
file(GLOB generated RELATIVE ${WORK_DIR}/decoder ${WORK_DIR}/decoder/*.cpp)
if(NOT generated)
    message(FATAL_ERROR "tools/gen-decoder-tables.py wrote no tables")
endif()
foreach(name ${generated})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/decoder/${name}
                            ${SOURCE_DIR}/decoder/${name}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
        message(FATAL_ERROR "decoder/${name} is not what tools/gen-decoder-tables.py makes; "
                            "rerun the generator and commit its output")
    endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
