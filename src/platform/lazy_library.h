#pragma once
// Shared libraries loaded on first use instead of with the program (x86-64 ELF builds).
//
// Each function of the library that the program calls gets a small jump of the same name:
// straight through a table once the library is loaded, otherwise through a resolver that
// loads it, fills the table and continues into the real function. The jump keeps every
// argument register, so variadic functions pass through unchanged. Use in one source file:
//
//   #define MY_FUNCTIONS(X, id) X(id, 0, foo_open) X(id, 1, foo_close)
//   CLICKORY_LAZY_LIBRARY(foo, MY_FUNCTIONS, "libfoo.so.1")
//   ... clickory_lazy_foo_load() loads it ahead (raises LibraryLoadError) ...
//
// The program must not also link the library; the jumps are hidden symbols, so they never
// stand in for the library's own functions elsewhere.

#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/dynamic_library.h"

namespace clickory::platform {

// Opens `library` (kept for the life of the process) and fills `table` with the addresses of
// `names`, all or none; raises LibraryLoadError.
void load_lazy_table(const char* library, const char* const* names, void** table, int count);

// Loads once per process; a later call repeats the first failure.
void load_lazy_table_once(std::once_flag& once, std::string& failure, const char* library,
                          const char* const* names, void** table, int count);

// For a call made before the library was loaded: loads it or ends the process with a line
// on the console.
void load_lazy_table_or_exit(std::once_flag& once, std::string& failure, const char* library,
                             const char* const* names, void** table, int count);

}  // namespace clickory::platform

#define CLICKORY_LAZY_COUNT_ONE(id, index, name) +1
#define CLICKORY_LAZY_NAME_OF(id, index, name) #name,

#define CLICKORY_LAZY_JUMP(id, index, name)                                        \
  asm(".text\n"                                                                    \
      ".globl " #name "\n"                                                         \
      ".hidden " #name "\n"                                                        \
      ".type " #name ", @function\n" #name ":\n"                                   \
      "  movq clickory_lazy_" #id "_table+8*" #index "(%rip), %r11\n"              \
      "  testq %r11, %r11\n"                                                       \
      "  jz 1f\n"                                                                  \
      "  jmpq *%r11\n"                                                             \
      "1:\n"                                                                       \
      "  movl $" #index ", %r11d\n"                                                \
      "  jmp clickory_lazy_" #id "_resolve\n"                                      \
      ".size " #name ", .-" #name "\n");

// Saves the argument registers (general and vector, and al for variadic calls), loads the
// library, restores them and jumps on. Entered with rsp = 8 mod 16 and the index in r11.
#define CLICKORY_LAZY_RESOLVER(id)                                                          \
  asm(".text\n"                                                                             \
      ".hidden clickory_lazy_" #id "_resolve\n"                                             \
      ".type clickory_lazy_" #id "_resolve, @function\n"                                    \
      "clickory_lazy_" #id "_resolve:\n"                                                    \
      "  pushq %rdi\n  pushq %rsi\n  pushq %rdx\n  pushq %rcx\n"                            \
      "  pushq %r8\n  pushq %r9\n  pushq %rax\n  pushq %r11\n"                              \
      "  subq $136, %rsp\n"                                                                 \
      "  movdqu %xmm0, 0(%rsp)\n  movdqu %xmm1, 16(%rsp)\n  movdqu %xmm2, 32(%rsp)\n"        \
      "  movdqu %xmm3, 48(%rsp)\n  movdqu %xmm4, 64(%rsp)\n  movdqu %xmm5, 80(%rsp)\n"       \
      "  movdqu %xmm6, 96(%rsp)\n  movdqu %xmm7, 112(%rsp)\n"                               \
      "  call clickory_lazy_" #id "_load_or_exit\n"                                         \
      "  movdqu 0(%rsp), %xmm0\n  movdqu 16(%rsp), %xmm1\n  movdqu 32(%rsp), %xmm2\n"       \
      "  movdqu 48(%rsp), %xmm3\n  movdqu 64(%rsp), %xmm4\n  movdqu 80(%rsp), %xmm5\n"      \
      "  movdqu 96(%rsp), %xmm6\n  movdqu 112(%rsp), %xmm7\n"                               \
      "  addq $136, %rsp\n"                                                                 \
      "  popq %r11\n  popq %rax\n  popq %r9\n  popq %r8\n"                                  \
      "  popq %rcx\n  popq %rdx\n  popq %rsi\n  popq %rdi\n"                                \
      "  leaq clickory_lazy_" #id "_table(%rip), %r10\n"                                    \
      "  movq (%r10,%r11,8), %r11\n"                                                        \
      "  jmpq *%r11\n"                                                                      \
      ".size clickory_lazy_" #id "_resolve, .-clickory_lazy_" #id "_resolve\n");

#define CLICKORY_LAZY_LIBRARY(id, FUNCTIONS, library)                                       \
  namespace {                                                                               \
  constexpr int clickory_lazy_##id##_count = 0 FUNCTIONS(CLICKORY_LAZY_COUNT_ONE, id);          \
  constexpr const char* clickory_lazy_##id##_names[] = {FUNCTIONS(CLICKORY_LAZY_NAME_OF, id)};  \
  std::once_flag clickory_lazy_##id##_once;                                                 \
  std::string clickory_lazy_##id##_failure;                                                 \
  }                                                                                         \
  extern "C" __attribute__((visibility("hidden")))                                          \
  void* clickory_lazy_##id##_table[clickory_lazy_##id##_count] = {};                        \
  extern "C" __attribute__((visibility("hidden"), used)) void                               \
      clickory_lazy_##id##_load_or_exit() {                                                 \
    clickory::platform::load_lazy_table_or_exit(                                            \
        clickory_lazy_##id##_once, clickory_lazy_##id##_failure, library,                   \
        clickory_lazy_##id##_names, clickory_lazy_##id##_table, clickory_lazy_##id##_count); \
  }                                                                                         \
  static void clickory_lazy_##id##_load() {                                                 \
    clickory::platform::load_lazy_table_once(                                               \
        clickory_lazy_##id##_once, clickory_lazy_##id##_failure, library,                   \
        clickory_lazy_##id##_names, clickory_lazy_##id##_table, clickory_lazy_##id##_count); \
  }                                                                                         \
  CLICKORY_LAZY_RESOLVER(id)                                                                \
  FUNCTIONS(CLICKORY_LAZY_JUMP, id)
