#include "imaging/vips_loader.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "common/console.h"
#include "imaging/vips_image.h"
#include "platform/dynamic_library.h"

#if defined(CLICKORY_VIPS_LIBRARY)

// Every libvips and GLib function called anywhere in Clickory, tests and benchmarks
// included. A function missing here fails at link time (undefined reference), not at run
// time.
#define CLICKORY_VIPS_FUNCTIONS(X)                                                          \
  X(0, vips_init) X(1, vips_cache_set_max) X(2, vips_leak_set) X(3, vips_error_buffer)      \
  X(4, vips_error_clear) X(5, vips_error) X(6, vips_version) X(7, g_free) X(8, g_log)       \
  X(9, g_object_unref) X(10, vips_area_unref) X(11, vips_array_double_new)                  \
  X(12, vips_cast_uchar) X(13, vips_colourspace) X(14, vips_extract_band) X(15, vips_flatten) \
  X(16, vips_format_sizeof_unsafe) X(17, vips_image_get_bands) X(18, vips_image_get_format)  \
  X(19, vips_image_get_height) X(20, vips_image_get_width) X(21, vips_image_hasalpha)        \
  X(22, vips_image_new_from_buffer) X(23, vips_image_new_from_file)                         \
  X(24, vips_image_new_from_memory) X(25, vips_pngsave) X(26, vips_pngsave_buffer)           \
  X(27, vips_region_new) X(28, vips_region_prepare) X(29, vips_text) X(30, vips_resize)     \
  X(31, vips_image_write_to_memory) X(32, vips_image_write_to_file) X(33, vips_embed)

#define CLICKORY_COUNT_ONE(index, name) +1
constexpr int FUNCTION_COUNT = 0 CLICKORY_VIPS_FUNCTIONS(CLICKORY_COUNT_ONE);

// The real addresses, filled once by load_table(); read by the jumps below.
extern "C" __attribute__((visibility("hidden"))) void* clickory_vips_table[FUNCTION_COUNT] = {};
extern "C" __attribute__((visibility("hidden"))) void clickory_vips_load_or_exit();

// One jump per function: straight through the table once it is filled, otherwise through
// clickory_vips_resolve with the function's index in r11. The jump keeps every argument
// register, so variadic functions pass through unchanged.
#define CLICKORY_VIPS_JUMP(index, name)                              \
  asm(".text\n"                                                      \
      ".globl " #name "\n"                                           \
      ".hidden " #name "\n"                                          \
      ".type " #name ", @function\n" #name ":\n"                     \
      "  movq clickory_vips_table+8*" #index "(%rip), %r11\n"        \
      "  testq %r11, %r11\n"                                         \
      "  jz 1f\n"                                                    \
      "  jmpq *%r11\n"                                               \
      "1:\n"                                                         \
      "  movl $" #index ", %r11d\n"                                  \
      "  jmp clickory_vips_resolve\n"                                \
      ".size " #name ", .-" #name "\n");
CLICKORY_VIPS_FUNCTIONS(CLICKORY_VIPS_JUMP)

// Saves the argument registers (general and vector, and al for variadic calls), loads the
// library, restores them and jumps to the real function. Entered with rsp = 8 mod 16.
asm(".text\n"
    ".hidden clickory_vips_resolve\n"
    ".type clickory_vips_resolve, @function\n"
    "clickory_vips_resolve:\n"
    "  pushq %rdi\n  pushq %rsi\n  pushq %rdx\n  pushq %rcx\n"
    "  pushq %r8\n  pushq %r9\n  pushq %rax\n  pushq %r11\n"
    "  subq $136, %rsp\n"
    "  movdqu %xmm0, 0(%rsp)\n  movdqu %xmm1, 16(%rsp)\n  movdqu %xmm2, 32(%rsp)\n"
    "  movdqu %xmm3, 48(%rsp)\n  movdqu %xmm4, 64(%rsp)\n  movdqu %xmm5, 80(%rsp)\n"
    "  movdqu %xmm6, 96(%rsp)\n  movdqu %xmm7, 112(%rsp)\n"
    "  call clickory_vips_load_or_exit\n"
    "  movdqu 0(%rsp), %xmm0\n  movdqu 16(%rsp), %xmm1\n  movdqu 32(%rsp), %xmm2\n"
    "  movdqu 48(%rsp), %xmm3\n  movdqu 64(%rsp), %xmm4\n  movdqu 80(%rsp), %xmm5\n"
    "  movdqu 96(%rsp), %xmm6\n  movdqu 112(%rsp), %xmm7\n"
    "  addq $136, %rsp\n"
    "  popq %r11\n  popq %rax\n  popq %r9\n  popq %r8\n"
    "  popq %rcx\n  popq %rdx\n  popq %rsi\n  popq %rdi\n"
    "  leaq clickory_vips_table(%rip), %r10\n"
    "  movq (%r10,%r11,8), %r11\n"
    "  jmpq *%r11\n"
    ".size clickory_vips_resolve, .-clickory_vips_resolve\n");

namespace clickory::imaging {
namespace {

#define CLICKORY_NAME_OF(index, name) #name,
constexpr const char* FUNCTION_NAMES[FUNCTION_COUNT] = {CLICKORY_VIPS_FUNCTIONS(CLICKORY_NAME_OF)};

std::once_flag loaded_once;
std::string load_failure;  // empty once loaded

void load_table() {
  try {
    // Kept for the life of the process: libvips' own threads run until it ends.
    auto library = platform::DynamicLibrary::open(CLICKORY_VIPS_LIBRARY);
    void* addresses[FUNCTION_COUNT];
    for (int i = 0; i < FUNCTION_COUNT; ++i) addresses[i] = library->symbol(FUNCTION_NAMES[i]);
    for (int i = 0; i < FUNCTION_COUNT; ++i)
      __atomic_store_n(&clickory_vips_table[i], addresses[i], __ATOMIC_RELEASE);
    (void)library.release();
  } catch (const std::exception& e) {
    load_failure = std::string("the image library could not be loaded: ") + e.what();
  }
}

}  // namespace

void load_vips_library() {
  std::call_once(loaded_once, load_table);
  if (!load_failure.empty()) throw ImageError(load_failure);
}

}  // namespace clickory::imaging

extern "C" void clickory_vips_load_or_exit() {
  try {
    clickory::imaging::load_vips_library();
  } catch (const std::exception& e) {
    clickory::console::line(std::string("[ERROR] ") + e.what());
    std::abort();
  }
}

#else  // linked with libvips in the usual way

namespace clickory::imaging {

void load_vips_library() {}

}  // namespace clickory::imaging

#endif
