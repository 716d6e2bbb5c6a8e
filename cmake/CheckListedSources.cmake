# virelmo_check_listed(<pattern> <listed files...>): stops the configuration when a file matching
# <pattern> (relative to the calling folder) is missing from the list, so that a new source or
# test file is never left out of the build without notice.
function(virelmo_check_listed pattern)
    file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    foreach(file ${present})
        if(NOT file IN_LIST ARGN)
            message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${file} is not listed in its "
                                "CMakeLists.txt")
        endif()
    endforeach()
endfunction()
