// TDateEdit: date edit that can be empty, typed through the mask
// "dd/mm/yyyy".  Its value is a date (optionally with a time of day that is
// kept but not shown) or nothing.  Typing a complete valid date sets the value
// to that day at midnight; an empty or incomplete text is no value.  Leaving
// the field with a text that is not a valid date empties it.
#pragma once

#include "db/variant.h"

#include <QLineEdit>

#include <optional>
#include <string>

class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget* parent = nullptr);

    std::optional<db::DateTime> Date() const { return value_; }
    void SetDate(std::optional<db::DateTime> value);
    void Clear() { SetDate(std::nullopt); }
    bool IsEmpty() const { return !value_.has_value(); }
    // The text shown: "dd/mm/yyyy", or "" when empty.
    std::string Text() const;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void fromText();
    std::optional<db::DateTime> value_;
};
