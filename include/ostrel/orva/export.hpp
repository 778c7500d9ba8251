#pragma once

/**
 * @file
 * Symbol visibility of the shared library.
 */

/**
 * Marks a class, function or constant as part of the library's interface. The shared library is
 * built with hidden visibility and exports what carries this macro. A class nested in a marked
 * class goes with it: the Impl classes of Robot, Scheduler and the service classes are exported
 * too (their type information, virtual tables and the members defined in the library), though
 * they are no part of the interface. So are some instances of standard-library templates that
 * the library's code made (weak symbols), with their type information.
 */
#define OSTREL_ORVA_API __attribute__((visibility("default")))
