#pragma once

/**
 * @file
 * Symbol visibility of the shared library.
 */

/**
 * Marks a class, function or constant as part of the library's interface. The shared library is
 * built with hidden visibility; only what carries this macro is exported.
 */
#define OSTREL_ORVA_API __attribute__((visibility("default")))
