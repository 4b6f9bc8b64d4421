#include "tk/interpreter.h"

#include <tcl.h>
#include <tk.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "platform/program_path.h"
#include "platform/toolkit_connection.h"
#include "tk/tcl_text.h"

namespace clickory::tk {

namespace {

thread_local Interpreter* t_tk_interpreter = nullptr;

// Owns one reference to a Tcl object.
struct ObjRef {
  explicit ObjRef(Tcl_Obj* o) : obj(o) { Tcl_IncrRefCount(obj); }
  ~ObjRef() { Tcl_DecrRefCount(obj); }
  ObjRef(const ObjRef&) = delete;
  ObjRef& operator=(const ObjRef&) = delete;
  Tcl_Obj* obj;
};

Tcl_Obj* make_word(const Word& w) {
  if (!w.is_list()) return new_string_obj(w.text());
  Tcl_Obj* list = Tcl_NewListObj(0, nullptr);
  for (const auto& item : w.items()) Tcl_ListObjAppendElement(nullptr, list, new_string_obj(item));
  return list;
}

struct CommandRecord {
  Command fn;
};

int run_command(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* record = static_cast<CommandRecord*>(data);
  try {
    Args args;
    args.reserve(objc > 0 ? objc - 1 : 0);
    for (int i = 1; i < objc; ++i) args.push_back(obj_to_string(objv[i]));
    Tcl_SetObjResult(interp, new_string_obj(record->fn(args)));
    return TCL_OK;
  } catch (const std::exception& e) {
    Tcl_SetObjResult(interp, new_string_obj(e.what()));
  } catch (...) {
    Tcl_SetObjResult(interp, new_string_obj("unknown C++ exception"));
  }
  return TCL_ERROR;
}

void delete_record(ClientData data) { delete static_cast<CommandRecord*>(data); }

// A failing event callback (button command, binding) is reported on standard error
// with its Tcl trace, and the application goes on; Tk's default would open a dialog.
constexpr const char* kBackgroundErrorCommand = "::clickory::tk::background_error";

std::string background_error(Interpreter& interp, const Args& args) {
  std::string message = args.empty() ? std::string() : args[0];
  std::string trace = message;
  if (args.size() > 1) {
    try {
      trace = interp.call({"dict", "get", args[1], "-errorinfo"});
    } catch (const TkError&) {
    }
  }
  std::cerr << "Exception in Tk callback\n" << trace << std::endl;
  return {};
}

// Runs on the interpreter's thread once it is back in its event loop after the loss.
int release_waiters(Tcl_Event*, int flags) {
  if (!(flags & TCL_WINDOW_EVENTS)) return 0;
  // A message box waits on this variable in a nested loop; with no display it would
  // never be written. The box's caller learns of the loss through display_lost().
  Tcl_Interp* interp = Interpreter::for_this_thread() ? Interpreter::for_this_thread()->raw() : nullptr;
  if (interp) Tcl_SetVar2(interp, "::tk::Priv", "button", "ok", TCL_GLOBAL_ONLY);
  return 1;
}

void on_display_lost(const std::shared_ptr<std::atomic<bool>>& lost, int fd) {
  if (lost->exchange(true)) return;
  platform::stop_watching_toolkit_connection(fd);
  auto* ev = static_cast<Tcl_Event*>(static_cast<void*>(Tcl_Alloc(sizeof(Tcl_Event))));
  ev->proc = release_waiters;
  ev->nextPtr = nullptr;
  Tcl_QueueEvent(ev, TCL_QUEUE_TAIL);
}

// A program that ships its own Tcl and Tk (the Windows one) keeps their script folders in
// lib/ beside it; Tcl's own search looks one level up from the program's folder.
void use_shipped_script_libraries(Tcl_Interp* interp) {
  auto dir = platform::program_directory();
  if (!dir) return;
  for (const char* name : {"tcl", "tk"}) {
    std::filesystem::path folder = *dir / "lib" / (std::string(name) + TCL_VERSION);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) continue;
    std::string variable = std::string(name) + "_library";
    std::u8string value = folder.generic_u8string();
    Tcl_SetVar(interp, variable.c_str(), reinterpret_cast<const char*>(value.c_str()), TCL_GLOBAL_ONLY);
  }
}

void guard_display(void* display, const std::shared_ptr<std::atomic<bool>>& lost) {
  auto fd = std::make_shared<int>(-1);
  *fd = platform::guard_toolkit_connection(display, [lost, fd] { on_display_lost(lost, *fd); });
}

}  // namespace

Word Word::list(std::vector<std::string> items) {
  Word w;
  w.items_ = std::move(items);
  w.is_list_ = true;
  return w;
}

Interpreter::Interpreter() : Interpreter(Options{}) {}

Interpreter::Interpreter(Options options) : owner_(std::this_thread::get_id()) {
  if (options.with_tk && t_tk_interpreter != nullptr)
    throw TkError("this thread already holds a Tk interpreter");
  ensure_tcl_initialized();
  interp_ = Tcl_CreateInterp();
  if (interp_ == nullptr) throw TkError("could not create a Tcl interpreter");
  Tcl_Preserve(interp_);
  try {
    use_shipped_script_libraries(interp_);
    if (Tcl_Init(interp_) != TCL_OK) fail();
    if (options.with_tk) {
      if (Tk_Init(interp_) != TCL_OK) fail();
      with_tk_ = true;
      lost_ = std::make_shared<std::atomic<bool>>(false);
      guard_display(Tk_Display(Tk_MainWindow(interp_)), lost_);
      t_tk_interpreter = this;
      create_command(kBackgroundErrorCommand,
                     [this](const Args& args) { return background_error(*this, args); });
      call({"interp", "bgerror", "", kBackgroundErrorCommand});
      if (options.withdraw_root) call({"wm", "withdraw", "."});
    }
  } catch (...) {
    if (t_tk_interpreter == this) t_tk_interpreter = nullptr;
    Tcl_DeleteInterp(interp_);
    Tcl_Release(interp_);
    throw;
  }
}

Interpreter::~Interpreter() {
  if (t_tk_interpreter == this) t_tk_interpreter = nullptr;
  // Tearing down windows would talk to a dead connection: leave everything as it is.
  if (display_lost()) return;
  if (with_tk_ && root_exists()) {
    // Destroying the root first lets Tk release its windows while the interpreter lives.
    Tcl_Obj* words[] = {new_string_obj("destroy"), new_string_obj(".")};
    for (auto* w : words) Tcl_IncrRefCount(w);
    Tcl_EvalObjv(interp_, 2, words, TCL_EVAL_GLOBAL);
    for (auto* w : words) Tcl_DecrRefCount(w);
  }
  Tcl_DeleteInterp(interp_);
  Tcl_Release(interp_);
}

void Interpreter::check_thread() const {
  if (std::this_thread::get_id() != owner_)
    throw TkError("Tcl interpreter used from a thread that does not own it");
}

std::string Interpreter::result() const { return obj_to_string(Tcl_GetObjResult(interp_)); }

void Interpreter::fail() const { throw TkError(result()); }

std::string Interpreter::call(std::initializer_list<Word> words) {
  return call(std::vector<Word>(words));
}

std::string Interpreter::call(const std::vector<Word>& words) {
  check_thread();
  if (words.empty()) throw TkError("empty command");
  std::vector<std::unique_ptr<ObjRef>> refs;
  std::vector<Tcl_Obj*> objv;
  refs.reserve(words.size());
  objv.reserve(words.size());
  for (const auto& w : words) {
    refs.push_back(std::make_unique<ObjRef>(make_word(w)));
    objv.push_back(refs.back()->obj);
  }
  if (Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
    fail();
  return result();
}

std::string Interpreter::eval(const std::string& script) {
  check_thread();
  ObjRef s(new_string_obj(script));
  if (Tcl_EvalObjEx(interp_, s.obj, TCL_EVAL_GLOBAL) != TCL_OK) fail();
  return result();
}

void Interpreter::create_command(const std::string& name, Command fn) {
  check_thread();
  auto* record = new CommandRecord{std::move(fn)};
  if (Tcl_CreateObjCommand(interp_, to_tcl(name).c_str(), run_command, record, delete_record) ==
      nullptr) {
    delete record;
    fail();
  }
}

void Interpreter::delete_command(const std::string& name) {
  check_thread();
  Tcl_DeleteCommand(interp_, to_tcl(name).c_str());
}

bool Interpreter::has_command(const std::string& name) {
  check_thread();
  Tcl_CmdInfo info;
  return Tcl_GetCommandInfo(interp_, to_tcl(name).c_str(), &info) != 0;
}

void Interpreter::set_var(const std::string& name, const std::string& value) {
  check_thread();
  ObjRef n(new_string_obj(name));
  if (Tcl_ObjSetVar2(interp_, n.obj, nullptr, new_string_obj(value),
                     TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG) == nullptr)
    fail();
}

std::string Interpreter::get_var(const std::string& name) {
  check_thread();
  ObjRef n(new_string_obj(name));
  Tcl_Obj* v = Tcl_ObjGetVar2(interp_, n.obj, nullptr, TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG);
  if (v == nullptr) fail();
  return obj_to_string(v);
}

std::optional<std::string> Interpreter::find_var(const std::string& name) {
  check_thread();
  ObjRef n(new_string_obj(name));
  Tcl_Obj* v = Tcl_ObjGetVar2(interp_, n.obj, nullptr, TCL_GLOBAL_ONLY);
  if (v == nullptr) return std::nullopt;
  return obj_to_string(v);
}

bool Interpreter::do_one_event(bool wait) {
  check_thread();
  return Tcl_DoOneEvent(wait ? TCL_ALL_EVENTS : (TCL_ALL_EVENTS | TCL_DONT_WAIT)) != 0;
}

void Interpreter::update() {
  check_thread();
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0) {
  }
}

void Interpreter::main_loop() {
  check_thread();
  while (root_exists() && !display_lost()) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

bool Interpreter::root_exists() const {
  if (!with_tk_ || std::this_thread::get_id() != owner_) return false;
  // Tk_MainWindow leaves an error message behind when the root is gone; keep the result.
  Tcl_InterpState saved = Tcl_SaveInterpState(interp_, TCL_OK);
  bool exists = Tk_MainWindow(interp_) != nullptr;
  Tcl_RestoreInterpState(interp_, saved);
  return exists;
}

Interpreter* Interpreter::for_this_thread() { return t_tk_interpreter; }

Tcl_Interp* Interpreter::raw() const {
  check_thread();
  return interp_;
}

}  // namespace clickory::tk
