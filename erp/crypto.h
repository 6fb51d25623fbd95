// SHA-256, HMAC-SHA256 and PBKDF2-HMAC-SHA256 used for the stored password
// hashes of the development ERP database.  Internal to erp/.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace erp::crypto {

using Digest = std::array<uint8_t, 32>;

Digest sha256(const void* data, size_t size);
Digest hmacSha256(const std::vector<uint8_t>& key, const void* data, size_t size);
std::vector<uint8_t> pbkdf2Sha256(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                                  size_t length);

std::string toHex(const uint8_t* data, size_t size);
bool fromHex(const std::string& hex, std::vector<uint8_t>& out);
// Bytes from the operating system's random source; throws std::runtime_error.
std::vector<uint8_t> randomBytes(size_t n);
// Constant-time comparison of equal-length byte strings.
bool equalConstantTime(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

} // namespace erp::crypto
