#include "tk/tcl_text.h"

#include <mutex>

namespace clickory::tk {

namespace {

Tcl_Encoding utf8() {
  static std::once_flag once;
  static Tcl_Encoding encoding = nullptr;
  std::call_once(once, [] {
    ensure_tcl_initialized();
    encoding = Tcl_GetEncoding(nullptr, "utf-8");  // kept for the life of the process
  });
  return encoding;
}

struct DString {
  DString() { Tcl_DStringInit(&ds); }
  ~DString() { Tcl_DStringFree(&ds); }
  DString(const DString&) = delete;
  DString& operator=(const DString&) = delete;
  std::string str() const { return std::string(Tcl_DStringValue(&ds), Tcl_DStringLength(&ds)); }
  mutable Tcl_DString ds;
};

}  // namespace

void ensure_tcl_initialized() {
  static std::once_flag once;
  std::call_once(once, [] { Tcl_FindExecutable(nullptr); });
}

std::string to_tcl(const std::string& text) {
  DString out;
  Tcl_ExternalToUtfDString(utf8(), text.data(), static_cast<int>(text.size()), &out.ds);
  return out.str();
}

Tcl_Obj* new_string_obj(const std::string& text) {
  std::string internal = to_tcl(text);
  return Tcl_NewStringObj(internal.data(), static_cast<int>(internal.size()));
}

std::string obj_to_string(Tcl_Obj* obj) {
  int length = 0;
  const char* bytes = Tcl_GetStringFromObj(obj, &length);
  DString out;
  Tcl_UtfToExternalDString(utf8(), bytes, length, &out.ds);
  return out.str();
}

}  // namespace clickory::tk
