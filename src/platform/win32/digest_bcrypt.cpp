#include "platform/digest.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace clickory::platform {
namespace {

std::string failure(const char* call, NTSTATUS status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return std::string("MD5 digest failed (") + call + " " + code + ")";
}

// One provider for the process: opening it is the slow part, and hashing through it is
// safe from several threads.
class Md5Provider {
 public:
  Md5Provider() {
    status_ = BCryptOpenAlgorithmProvider(&handle_, BCRYPT_MD5_ALGORITHM, nullptr, 0);
  }
  ~Md5Provider() {
    if (BCRYPT_SUCCESS(status_)) BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Md5Provider(const Md5Provider&) = delete;
  Md5Provider& operator=(const Md5Provider&) = delete;

  BCRYPT_ALG_HANDLE get() const {
    if (!BCRYPT_SUCCESS(status_)) throw std::runtime_error(failure("BCryptOpenAlgorithmProvider", status_));
    return handle_;
  }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
  NTSTATUS status_;
};

}  // namespace

Md5 md5_digest(std::span<const std::uint8_t> bytes) {
  static const Md5Provider provider;
  Md5 digest{};
  if (bytes.size() > std::numeric_limits<ULONG>::max()) throw std::runtime_error("MD5 digest failed (more than 4 GiB)");
  NTSTATUS status = BCryptHash(provider.get(), nullptr, 0, const_cast<PUCHAR>(bytes.data()),
                               static_cast<ULONG>(bytes.size()), digest.data(), digest.size());
  if (!BCRYPT_SUCCESS(status)) throw std::runtime_error(failure("BCryptHash", status));
  return digest;
}

}  // namespace clickory::platform
