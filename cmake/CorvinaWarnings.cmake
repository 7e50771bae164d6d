# The warnings every target of the project compiles with, for the tool's build and for the fuzzers' own: each target
# links corvina_warnings privately. The default preset turns them into errors (CMAKE_COMPILE_WARNING_AS_ERROR).
if(NOT TARGET corvina_warnings)
  add_library(corvina_warnings INTERFACE)
  target_compile_options(corvina_warnings INTERFACE -Wall -Wextra -Wshadow -Wpedantic
                                                    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
endif()
