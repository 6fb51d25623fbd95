// Tagged value used by the database layer for field values, parameter values
// and the results of single-value lookups.  The tags follow the variant model
// of the host platform: callers (the keyed-list writer, for one) decide what to
// do by the exact tag a value carries, so integer widths and string kinds are
// kept apart instead of being folded into one numeric/text kind.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace db {

// Day-based date-time: whole days since 1899-12-30, time of day as the fraction.
using DateTime = double;

enum class VarType {
    Empty, // never assigned
    Null,
    SmallInt, // 16-bit signed
    Integer, // 32-bit signed
    Single, // 32-bit float
    Double,
    Currency,
    Date, // DateTime payload
    OleStr,
    Boolean,
    ShortInt, // 8-bit signed
    Byte, // 8-bit unsigned
    Word, // 16-bit unsigned
    LongWord, // 32-bit unsigned
    Int64,
    UInt64,
    String, // narrow string (UTF-8 payload)
    UString, // wide string (UTF-8 payload)
    Blob, // raw bytes (field values only)
    Array,
    ByRef,
};

class Variant {
public:
    Variant() = default; // Empty
    static Variant null();
    static Variant fromSmallInt(int16_t v);
    static Variant fromInteger(int32_t v);
    static Variant fromSingle(float v);
    static Variant fromDouble(double v);
    static Variant fromCurrency(double v);
    static Variant fromDate(DateTime v);
    static Variant fromBoolean(bool v);
    static Variant fromShortInt(int8_t v);
    static Variant fromByte(uint8_t v);
    static Variant fromWord(uint16_t v);
    static Variant fromLongWord(uint32_t v);
    static Variant fromInt64(int64_t v);
    static Variant fromUInt64(uint64_t v);
    static Variant fromString(std::string v); // narrow string
    static Variant fromUString(std::string v); // wide string
    static Variant fromOleStr(std::string v);
    static Variant fromBlob(std::vector<unsigned char> v);
    static Variant withType(VarType t); // Array / ByRef placeholders

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isNumeric() const; // any integer, float or currency tag
    bool isInteger() const; // any integer tag (not Boolean)
    bool isString() const; // String, UString, OleStr

    // Conversions.  toString() of Null/Empty is "".  Numbers use '.' as the
    // decimal separator and up to 15 significant digits; dates use the ISO
    // form "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS".  toDouble() of a string
    // parses it as a number and throws db::Error when it is not one.
    std::string toString() const;
    double toDouble() const;
    int64_t toInt64() const;
    int32_t toInt32() const; // throws db::Error when out of range
    bool toBool() const;
    DateTime toDateTime() const;
    const std::vector<unsigned char>& blob() const { return blob_; }

    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

private:
    // A variant of type `t` whose payload `slot` holds `x`.
    template <typename T> static Variant holding(VarType t, T Variant::*slot, std::type_identity_t<T> x)
    {
        Variant v;
        v.type_ = t;
        v.*slot = std::move(x);
        return v;
    }

    VarType type_ = VarType::Empty;
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double d_ = 0;
    std::string s_;
    std::vector<unsigned char> blob_;
};

// Formats a day-based date-time the way the module's default format settings
// do: "dd/mm/yyyy", followed by " hh:nn:ss" when the time of day is not midnight.
std::string formatShortDateTime(DateTime v);
// ISO forms used by tools and tests.
std::string formatIsoDate(DateTime v); // YYYY-MM-DD, or YYYY-MM-DDTHH:MM:SS when not midnight
DateTime makeDate(int year, int month, int day);
DateTime makeDateTime(int year, int month, int day, int hour, int minute, int second);
void decodeDateTime(DateTime v, int& year, int& month, int& day, int& hour, int& minute, int& second);
// Current local time of this machine as a day-based value.
DateTime localNow();
// Parses "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]", "YYYY-MM-DDTHH:MM[:SS]" or
// "dd/mm/yyyy[ hh:nn[:ss]]"; false when the text is not a valid date.
bool tryParseDateTime(const std::string& text, DateTime& out);
// Parses a plain decimal number ('.' separator, optional exponent, blanks
// around allowed); false when the text is not one.
bool tryParseNumber(const std::string& text, double& out);

} // namespace db
