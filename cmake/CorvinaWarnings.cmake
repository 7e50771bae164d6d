# The warnings every target of the project compiles with, for the tool's build and for the fuzzers' own: each target
# links corvina_warnings privately. The default preset turns them into errors (CMAKE_COMPILE_WARNING_AS_ERROR).
# The program's own sources (src/) link corvina_source_warnings instead, which adds casts, hidden overloads, value-
# and sign-changing conversions and format strings to them.
if(NOT TARGET corvina_warnings)
  add_library(corvina_warnings INTERFACE)
  target_compile_options(corvina_warnings INTERFACE -Wall -Wextra -Wshadow -Wpedantic
                                                    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
  add_library(corvina_source_warnings INTERFACE)
  target_link_libraries(corvina_source_warnings INTERFACE corvina_warnings)
  target_compile_options(corvina_source_warnings INTERFACE -Wconversion -Wsign-conversion -Wformat=2
                                                           $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast -Woverloaded-virtual>)
endif()
