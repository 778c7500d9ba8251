# cmake -DREADME=<README.md> -DEXAMPLE=<using_the_library.cpp> -P readme_excerpt_test.cmake
#
# The README's C++ block must be the example's lines between its two "//! [program]" markers,
# byte for byte, so that what a reader copies is the program the build compiles and the tests
# run. The README holds one C++ block; another language's block is not looked at.

cmake_minimum_required(VERSION 3.25)

file(READ "${README}" readme)
file(READ "${EXAMPLE}" example)

# Splits <text> at the first <marker> into what comes before and after it; stops the test with
# <missing> when there is none.
function(split_at text marker missing before after)
  string(FIND "${text}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${missing}")
  endif()
  string(SUBSTRING "${text}" 0 ${at} head)
  string(LENGTH "${marker}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${text}" ${at} -1 tail)
  set(${before} "${head}" PARENT_SCOPE)
  set(${after} "${tail}" PARENT_SCOPE)
endfunction()

# The number of line breaks in <text>.
function(count_lines text out)
  string(REGEX MATCHALL "\n" breaks "${text}")
  list(LENGTH breaks count)
  set(${out} ${count} PARENT_SCOPE)
endfunction()

# The example's marked lines.
set(marker "//! [program]\n")
split_at("${example}" "${marker}" "${EXAMPLE} has no \"//! [program]\" line" example_head rest)
split_at("${rest}" "${marker}"
         "${EXAMPLE} has one \"//! [program]\" line; the program ends at a second" program rest)

# The README's one C++ block: from the line after "```cpp" to the line before the next "```".
set(open "\n```cpp\n")
split_at("${readme}" "${open}" "${README} has no ```cpp block" readme_head block)
string(FIND "${block}" "${open}" another)
if(NOT another EQUAL -1)
  message(FATAL_ERROR "${README} has more than one ```cpp block; this test knows one")
endif()
split_at("${block}" "\n```" "${README}: the ```cpp block is not closed" block rest)
string(APPEND block "\n")

if(block STREQUAL program)
  return()
endif()

# The first line that differs, with its line numbers in both files.
count_lines("${readme_head}" readme_line)
math(EXPR readme_line "${readme_line} + 2")
count_lines("${example_head}" example_line)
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
