// Texts as the database layer holds them: lines, name=value parameter
// lists, and the types of fields and parameters.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace db {

// Lines of text, as the SQL of a query or a parameter list is held.
using Lines = std::vector<std::string>;
// Splits a text on CR LF, LF or CR (a trailing line break adds no empty line).
Lines splitLines(const std::string& text);
// Joins lines with the given break (default CR LF) after every line.
std::string joinLines(const Lines& lines, const std::string& lineBreak = "\r\n");

// name=value lines, searched by name without regard to case; first match wins.
class ParamList {
public:
    ParamList() = default;
    explicit ParamList(Lines lines) : lines_(std::move(lines)) { }
    const Lines& lines() const { return lines_; }
    void setLines(Lines lines) { lines_ = std::move(lines); }
    void setText(const std::string& text) { lines_ = splitLines(text); }
    std::string text() const { return joinLines(lines_); }
    bool has(const std::string& name) const;
    std::string value(const std::string& name) const; // "" when absent
    void setValue(const std::string& name, const std::string& value); // replaces first match or appends
    void clear() { lines_.clear(); }
    // Overwrites every line, then clears the list (it may hold a password).
    void wipe();
    bool empty() const { return lines_.empty(); }

private:
    Lines lines_;
};

// Type of a result field and of a bound parameter.
enum class FieldType { Unknown, String, Integer, Float, Date, DateTime, Blob };
enum class ParamType { Unknown, Float, Integer, String, Date, DateTime };

} // namespace db
