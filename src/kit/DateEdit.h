// TDateEdit: date edit that can be empty, typed through the mask
// "dd/mm/yyyy".  Its value is a date (optionally with a time of day that is
// kept but not shown) or nothing.  Typing a complete valid date sets the value
// to that day at midnight; an empty or incomplete text is no value.  Leaving
// the field with typed digits that make no date (30/02/2026, 00/00/0000,
// 12/__/____) shows a warning that names the text and keeps the text and the
// focus in the field; a mask with no digit typed is emptied.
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
    // Digits were typed that make no date: the warning's case.
    bool TextoInvalido() const;
    // The warning that names the typed text, in the module's language.
    std::string AvisoDataInvalida() const;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    void fromText();
    std::optional<db::DateTime> value_;
};
