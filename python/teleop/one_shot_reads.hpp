#pragma once

// Reading of one-shot iterables (a generator, a map or zip object...) given as arguments. A
// converter reads such an argument while it loads it, with the interpreter lock held, so the
// arguments of a call are read in parameter order before anything runs without the lock.
//
// pybind11 tries the overloads of a function one after another, and an overload refused by a
// later argument has already read the earlier ones. So within one call, each overload's try sees
// the iterables as the first try found them: its first read of an iterable gives the items the
// call read from it first, and a further read in the same try reads the iterable again (an
// exhausted one gives nothing), as reading in order does. Nothing is kept past the call.

#include <pybind11/pybind11.h>

namespace ostrel {
namespace teleop {

// The items of `iterable` as a tuple, read as described above. Needs the interpreter lock.
// Throws pybind11::error_already_set with whatever reading raised.
pybind11::tuple ReadOneShot(pybind11::handle iterable);

// Makes each call of a function of `m` (module functions, methods, static methods and property
// accessors of its classes) one call for ReadOneShot. A constructor call (__init__, __setstate__)
// on an instance whose constructor call is still running, reached from the arguments it reads or
// from another thread, fails with RuntimeError. Run once, after every definition. Throws
// std::runtime_error when a function of `m` does not call through pybind11 2.10's dispatcher
// (the module was built with another pybind11), pybind11::error_already_set when an attribute
// cannot be read.
void ScopeOneShotReads(pybind11::module_& m);

}  // namespace teleop
}  // namespace ostrel
