/*
 * Turns a password into a self-describing text record and checks a password against such a record.
 * Hashing draws a new random salt, so equal passwords give different records. Checking reads salt,
 * iteration count and hash length back from the record, so records made with other counts still
 * verify.
 */
#include "erp_server.h"

#include "crypto.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace erp {
namespace {

constexpr uint32_t kIterations = kPasswordIterations;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
const char* const kScheme = "pbkdf2-sha256";

} // namespace

std::string hashPassword(const std::string& password, uint32_t iterations)
{
    // Keep counts at or below 10000000 too: verifyPassword rejects records above that.
    if (iterations == 0) throw std::invalid_argument("password hash: zero iterations");
    const std::vector<uint8_t> salt = crypto::randomBytes(kSaltBytes);
    const std::vector<uint8_t> hash = crypto::pbkdf2Sha256(password, salt, iterations, kHashBytes);
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + crypto::toHex(salt.data(), salt.size()) +
        "$" + crypto::toHex(hash.data(), hash.size());
}

bool verifyPassword(const std::string& password, const std::string& stored)
{
    // scheme$iterations$salt$hash
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t p = stored.find('$', start);
        parts.push_back(stored.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    std::vector<uint8_t> salt, expected;
    unsigned long iterations = 0;
    // The size test comes first because it guards the indexing after it. An empty hash is refused,
    // since a zero-length result would match any password.
    bool wellFormed = parts.size() == 4 && parts[0] == kScheme && crypto::fromHex(parts[2], salt) &&
        crypto::fromHex(parts[3], expected) && !expected.empty();
    if (wellFormed) {
        try {
            size_t used = 0;
            iterations = std::stoul(parts[1], &used);
            // stoul stops at the first non-digit, so "600000x" gives used 6 against size 7 and is
            // refused. The upper bound limits the work and keeps the later cast to uint32_t
            // lossless.
            wellFormed = used == parts[1].size() && iterations > 0 && iterations <= 10000000;
        } catch (const std::exception&) {
            wellFormed = false;
        }
    }
    if (!wellFormed) {
        // Same cost as a real check, so that an unknown user is not told apart by time.
        crypto::pbkdf2Sha256(password, std::vector<uint8_t>(kSaltBytes, 0), kIterations, kHashBytes);
        return false;
    }
    const std::vector<uint8_t> actual =
        crypto::pbkdf2Sha256(password, salt, static_cast<uint32_t>(iterations), expected.size());
    return crypto::equalConstantTime(actual, expected);
}

} // namespace erp
