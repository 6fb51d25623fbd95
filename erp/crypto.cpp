/*
 * Implements SHA-256 and builds HMAC and PBKDF2 on it, with hex conversion, random bytes and a
 * byte comparison beside them. Data flows through Sha256::update into 64-byte blocks, and finish
 * pads the last block and yields the digest. Hmac keeps two hash states already fed with the key
 * and copies them for each message, which is what PBKDF2 leans on in its long inner loop. The
 * functions share no mutable global state.
 */
#include "crypto.h"

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace erp::crypto {
namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// `n` must lie between 1 and 31, since a shift by 32 is undefined; the callers use 2 to 25.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Running hash state. Between calls `bufLen` stays below 64, and a plain copy forks the
// computation. finish() changes the state, so an instance yields one digest.
struct Sha256 {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    uint8_t buf[64];
    size_t bufLen = 0;
    uint64_t total = 0;

    void block(const uint8_t* p)
    {
        // The 16 big-endian input words are expanded to 64, one for each round.
        uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) | (uint32_t(p[4 * i + 2]) << 8) |
                uint32_t(p[4 * i + 3]);
        for (int i = 16; i < 64; ++i) {
            uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            uint32_t S1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
            uint32_t ch = (e & f) ^ (~e & g);
            uint32_t t1 = hh + S1 + ch + K[i] + w[i];
            uint32_t S0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
            uint32_t mj = (a & b) ^ (a & c) ^ (b & c);
            uint32_t t2 = S0 + mj;
            hh = g;
            g = f;
            f = e;
            // The shifts run from `hh` down to `a`, so each variable is read before it is
            // overwritten; here `d` must still hold its old value.
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adds the block's result to the previous state, wrapping modulo 2^32 as the algorithm
        // requires.
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += hh;
    }
    // Splitting the input across calls doesn't change the digest. 100 bytes on an empty buffer
    // compress 64 straight from the caller's memory and keep 36 in `buf`.
    void update(const void* data, size_t n)
    {
        auto p = static_cast<const uint8_t*>(data);
        total += n;
        while (n > 0) {
            if (bufLen == 0 && n >= 64) {
                block(p);
                p += 64;
                n -= 64;
                continue;
            }
            size_t take = std::min(n, 64 - bufLen);
            std::memcpy(buf + bufLen, p, take);
            bufLen += take;
            p += take;
            n -= take;
            if (bufLen == 64) {
                block(buf);
                bufLen = 0;
            }
        }
    }
    Digest finish()
    {
        // Taken before padding, because update() adds the padding bytes to `total` as well.
        uint64_t bits = total * 8;
        uint8_t pad = 0x80;
        // Padding is a 0x80 byte, zeros up to offset 56, then the 8-byte length. A 3-byte message
        // takes 52 zeros and fits one block; with 60 bytes buffered, the zeros run over into a
        // second block.
        update(&pad, 1);
        uint8_t zero = 0;
        while (bufLen != 56) update(&zero, 1);
        uint8_t len[8];
        // Big-endian bit count, highest byte first.
        for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (56 - 8 * i));
        update(len, 8);
        Digest out;
        for (int i = 0; i < 8; ++i) {
            out[4 * i] = uint8_t(h[i] >> 24);
            out[4 * i + 1] = uint8_t(h[i] >> 16);
            out[4 * i + 2] = uint8_t(h[i] >> 8);
            out[4 * i + 3] = uint8_t(h[i]);
        }
        return out;
    }
};

// HMAC with the key pads absorbed once, so each PBKDF2 round costs two
// compressions of its own data.
struct Hmac {
    Sha256 inner, outer;
    explicit Hmac(const std::vector<uint8_t>& key)
    {
        uint8_t k[64] = {0};
        // Keys over 64 bytes are replaced by their 32-byte digest; shorter ones are filled with
        // zeros, and an empty key is all zeros.
        if (key.size() > 64) {
            Digest d = sha256(key.data(), key.size());
            std::memcpy(k, d.data(), d.size());
        } else if (!key.empty()) {
            std::memcpy(k, key.data(), key.size());
        }
        uint8_t ipad[64], opad[64];
        for (int i = 0; i < 64; ++i) {
            ipad[i] = k[i] ^ 0x36;
            opad[i] = k[i] ^ 0x5c;
        }
        inner.update(ipad, 64);
        outer.update(opad, 64);
    }
    // Works on copies of the keyed states, so one Hmac can serve any number of messages.
    Digest mac(const void* data, size_t n) const
    {
        Sha256 i = inner;
        i.update(data, n);
        Digest d = i.finish();
        Sha256 o = outer;
        o.update(d.data(), d.size());
        return o.finish();
    }
};

} // namespace

Digest sha256(const void* data, size_t size)
{
    Sha256 s;
    s.update(data, size);
    return s.finish();
}

Digest hmacSha256(const std::vector<uint8_t>& key, const void* data, size_t size) { return Hmac(key).mac(data, size); }

// Each output block costs `iterations` MACs, and blocks are added until `length` bytes are
// reached. A length of 40 takes 32 bytes from block 1 and 8 from block 2; a length of 0 gives an
// empty result.
std::vector<uint8_t> pbkdf2Sha256(const std::string& password, const std::vector<uint8_t>& salt, uint32_t iterations,
                                  size_t length)
{
    if (iterations == 0) throw std::invalid_argument("pbkdf2: zero iterations");
    Hmac prf(std::vector<uint8_t>(password.begin(), password.end()));
    std::vector<uint8_t> out;
    out.reserve(length);
    for (uint32_t blockNo = 1; out.size() < length; ++blockNo) {
        // The first MAC of a block covers the salt followed by the block number, big-endian and
        // counted from 1.
        std::vector<uint8_t> s = salt;
        s.push_back(uint8_t(blockNo >> 24));
        s.push_back(uint8_t(blockNo >> 16));
        s.push_back(uint8_t(blockNo >> 8));
        s.push_back(uint8_t(blockNo));
        Digest u = prf.mac(s.data(), s.size());
        Digest t = u;
        // Starts at 1 because the MAC above was the first iteration; each later one hashes the
        // previous result and is XORed into `t`.
        for (uint32_t i = 1; i < iterations; ++i) {
            u = prf.mac(u.data(), u.size());
            for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
        }
        for (size_t j = 0; j < t.size() && out.size() < length; ++j) out.push_back(t[j]);
    }
    return out;
}

std::string toHex(const uint8_t* data, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    s.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

// Accepts both letter cases: "4F" gives 4 * 16 + 15 = 79. An odd length returns false with `out`
// untouched, but a bad digit leaves the bytes decoded so far, so use `out` only on true. An empty
// string succeeds with no bytes.
bool fromHex(const std::string& hex, std::vector<uint8_t>& out)
{
    if (hex.size() % 2) return false;
    auto val = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = val(hex[i]), lo = val(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return true;
}

std::vector<uint8_t> randomBytes(size_t n)
{
    std::ifstream f("/dev/urandom", std::ios::binary);
    std::vector<uint8_t> out(n);
    // A short read also throws, so a partly filled buffer is never returned.
    if (!f.read(reinterpret_cast<char*>(out.data()), std::streamsize(n)))
        throw std::runtime_error("random source unavailable");
    return out;
}

bool equalConstantTime(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size()) return false;
    // Differences gather in `diff` with no early exit, so the loop's length doesn't depend on
    // where the bytes differ. Unequal sizes return at once.
    uint8_t diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= uint8_t(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace erp::crypto
