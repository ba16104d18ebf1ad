# The build's version: the project version and the git commit it was
# configured from. The commit is read when CMake runs; the configure step
# re-runs when HEAD moves, so a rebuild after a commit names the new one.
# Outside a git checkout (a source tarball) the commit is "unknown", or what
# -DREDLINE_COMMIT=... gives.
set(REDLINE_COMMIT "" CACHE STRING "Commit named by --version; empty = read from git")
set(redline_commit "${REDLINE_COMMIT}")
if(NOT redline_commit)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short=12 HEAD
      WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE redline_commit
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE git_rc)
    if(git_rc EQUAL 0)
      # Configure again when HEAD or the branch it names moves.
      execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --symbolic-full-name HEAD
        WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE branch_ref
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      foreach(ref HEAD ${branch_ref})
        execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --path-format=absolute --git-path "${ref}"
          WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE ref_file
          OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(ref_file AND EXISTS "${ref_file}")
          set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ref_file}")
        endif()
      endforeach()
    else()
      set(redline_commit "")
    endif()
  endif()
endif()
if(NOT redline_commit)
  set(redline_commit "unknown")
endif()
set(REDLINE_BUILD_COMMIT "${redline_commit}")
# One small generated source holds both, so a new commit rebuilds only it.
configure_file("${CMAKE_SOURCE_DIR}/cmake/BuildInfo.cpp.in" "${CMAKE_BINARY_DIR}/generated/BuildInfo.cpp" @ONLY)
