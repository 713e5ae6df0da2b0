# The warning set of every target the project builds: -Wall -Wextra -Wshadow
# -Wconversion, and -Werror when WARNINGS_AS_ERRORS is on (the CI presets).
# Clang's -Wconversion also covers sign changes, which GCC's does not; they are
# left out so that both compilers hold the code to the same set.
#
#   project_warnings()   # at the end of the top-level CMakeLists.txt
#
# Given per target rather than as global flags, so that nothing the project
# does not build (GoogleTest, a find module's test program) inherits them.
option(WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

function(project_warnings_in folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion
                             $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>
                             $<$<BOOL:${WARNINGS_AS_ERRORS}>:-Werror>)
    endif()
  endforeach()
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    project_warnings_in(${subfolder})
  endforeach()
endfunction()

# Every target of every folder added so far.
function(project_warnings)
  project_warnings_in(${CMAKE_CURRENT_SOURCE_DIR})
endfunction()
