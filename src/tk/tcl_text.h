#pragma once
// Text between C++ (plain UTF-8) and Tcl (its internal UTF-8 form, which spells NUL as
// two bytes and characters beyond the Basic Multilingual Plane as surrogate pairs).
// Internal to the Tk layer.

#include <tcl.h>

#include <string>

namespace clickory::tk {

// Initialises the Tcl library for the process, once; every entry point calls it first.
void ensure_tcl_initialized();

// A new Tcl string object (reference count 0) holding `text`.
Tcl_Obj* new_string_obj(const std::string& text);
// The object's value as plain UTF-8.
std::string obj_to_string(Tcl_Obj* obj);
// `text` in Tcl's internal form, for the few calls that take a C string.
std::string to_tcl(const std::string& text);

}  // namespace clickory::tk
