#include "platform/digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace clickory::platform {

Md5 md5_digest(std::span<const std::uint8_t> bytes) {
  Md5 digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size())
    throw std::runtime_error("MD5 digest failed");
  return digest;
}

}  // namespace clickory::platform
