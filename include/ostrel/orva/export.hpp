#pragma once

// The shared library is built with hidden visibility; only what carries this macro is exported.
#define OSTREL_ORVA_API __attribute__((visibility("default")))
