# cmake -DREADME=<README.md> -DEXAMPLE=<using_the_library.cpp> -P readme_excerpt_test.cmake
#
# The README's C++ block must be the example's lines between its two "//! [program]" markers,
# byte for byte, so that what a reader copies is the program the build compiles and the tests
# run. The README holds one C++ block; another language's block is not looked at.

cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
file(READ "${EXAMPLE}" example)

# The example's marked lines.
set(marker "//! [program]\n")
string(LENGTH "${marker}" marker_length)
string(FIND "${example}" "${marker}" first)
if(first EQUAL -1)
  message(FATAL_ERROR "${EXAMPLE} has no \"//! [program]\" line")
endif()
math(EXPR begin "${first} + ${marker_length}")
string(SUBSTRING "${example}" ${begin} -1 program)
string(FIND "${program}" "${marker}" end)
if(end EQUAL -1)
  message(FATAL_ERROR "${EXAMPLE} has one \"//! [program]\" line; the program ends at a second")
endif()
string(SUBSTRING "${program}" 0 ${end} program)

# The README's one C++ block: from the line after "```cpp" to the line before the next "```".
set(open "\n```cpp\n")
string(LENGTH "${open}" open_length)
string(FIND "${readme}" "${open}" open_at)
if(open_at EQUAL -1)
  message(FATAL_ERROR "${README} has no ```cpp block")
endif()
math(EXPR begin "${open_at} + ${open_length}")
string(SUBSTRING "${readme}" ${begin} -1 block)
string(FIND "${block}" "${open}" another)
if(NOT another EQUAL -1)
  message(FATAL_ERROR "${README} has more than one ```cpp block; this test knows one")
endif()
string(FIND "${block}" "\n```" close_at)
if(close_at EQUAL -1)
  message(FATAL_ERROR "${README}: the ```cpp block is not closed")
endif()
math(EXPR close_at "${close_at} + 1")
string(SUBSTRING "${block}" 0 ${close_at} block)

if(block STREQUAL program)
  return()
endif()

# The first line that differs, with its line numbers in both files.
string(SUBSTRING "${readme}" 0 ${begin} before)
string(REGEX MATCHALL "\n" lines "${before}")
list(LENGTH lines readme_line)
string(SUBSTRING "${example}" 0 ${first} before)
string(REGEX MATCHALL "\n" lines "${before}")
list(LENGTH lines example_line)
math(EXPR example_line "${example_line} + 1")
# A missing line reads as "(none)".
while(TRUE)
  math(EXPR readme_line "${readme_line} + 1")
  math(EXPR example_line "${example_line} + 1")
  set(readme_text "(none)")
  set(example_text "(none)")
  string(FIND "${block}" "\n" a)
  string(FIND "${program}" "\n" b)
  if(NOT a EQUAL -1)
    string(SUBSTRING "${block}" 0 ${a} readme_text)
    math(EXPR a "${a} + 1")
    string(SUBSTRING "${block}" ${a} -1 block)
  endif()
  if(NOT b EQUAL -1)
    string(SUBSTRING "${program}" 0 ${b} example_text)
    math(EXPR b "${b} + 1")
    string(SUBSTRING "${program}" ${b} -1 program)
  endif()
  if(NOT readme_text STREQUAL example_text OR (a EQUAL -1 AND b EQUAL -1))
    break()
  endif()
endwhile()
message(FATAL_ERROR "The README's C++ block is not the example's program:\n"
                    "  README.md:${readme_line}: ${readme_text}\n"
                    "  using_the_library.cpp:${example_line}: ${example_text}\n"
                    "Copy the lines between the example's \"//! [program]\" markers into README.md.")
