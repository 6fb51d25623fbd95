// Small text helpers on UTF-8 std::string: case folding of ASCII letters,
// trimming of blanks and comparison without regard to case.  Bytes outside
// ASCII are left as they are (accented letters keep their case); the
// accent-aware upper-casing of the database dialect is upperUtf8().
#pragma once

#include <string>
#include <string_view>

namespace text {

constexpr char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
// Blank as the C locale's isspace: space, \t \n \v \f \r.
constexpr bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text with a-z / A-Z changed; other bytes as they stand.
std::string toUpperAscii(std::string_view s);
std::string toLowerAscii(std::string_view s);

// The text without leading / trailing blanks.
std::string_view trimmedView(std::string_view s);
inline std::string trimmed(std::string_view s) { return std::string(trimmedView(s)); }

// Equal when only the case of ASCII letters differs.
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// True when `s` begins with `prefix`, case of ASCII letters ignored.
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix);

// Upper / lower case of a UTF-8 text, accented Latin, Greek and Cyrillic
// letters included (what the dialect's UPPER / LOWER do).  A byte that starts
// no UTF-8 sequence is read as the code point of its value (Latin-1).
std::string upperUtf8(std::string_view s);
std::string lowerUtf8(std::string_view s);
// The same for one code point.
char32_t upperCodePoint(char32_t c);
char32_t lowerCodePoint(char32_t c);

// Code points of a UTF-8 text (a byte that starts no sequence: its value)
// and back.
std::u32string toUtf32(std::string_view s);
std::string toUtf8(std::u32string_view s);

// Characters of a UTF-8 text, as limits on text length count them: every
// byte that is not a continuation byte (10xxxxxx) starts one.  Valid UTF-8:
// its code points; a byte that starts no sequence (such as a Latin-1 letter)
// counts as one, a stray continuation byte as none.
std::size_t utf8Length(std::string_view s);

} // namespace text
