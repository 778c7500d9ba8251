#pragma once

namespace ostrel::orva_impl::rigid {

// Number lists of URDF attributes, read independently of the C locale.

// Exactly `count` numbers separated by white space and nothing else. Returns false, leaving
// `out` unspecified, when the text holds anything else.
bool ReadNumbers(const char* text, double* out, int count);

// Up to `count` numbers from the start of `text`, each after optional white space, as sscanf's
// "%lf %lf %lf" reads them; returns how many were read.
int ReadLeadingNumbers(const char* text, double* out, int count);

}  // namespace ostrel::orva_impl::rigid
