// The process in a user's locale for the length of a scope: the C
// library's (what setlocale(LC_ALL, "") gives a Qt program started with
// LANG=pt_BR.UTF-8) and the C++ global one, both put back afterwards.
#pragma once

#include <clocale>
#include <locale>
#include <string>

namespace testlocale {

// The locales the tests run in (scripts/locales.sh makes them).
inline const char* const kCommaLocales[] = {"pt_BR.UTF-8", "de_DE.UTF-8"};

class InLocale {
public:
    explicit InLocale(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)), savedGlobal_(std::locale())
    {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
        if (ok_) std::locale::global(std::locale(name)); // locale-safe: the test switches the locale on purpose
    }
    ~InLocale()
    {
        std::setlocale(LC_ALL, saved_.c_str());
        std::locale::global(savedGlobal_); // locale-safe: restores the saved locale
    }
    InLocale(const InLocale&) = delete;
    InLocale& operator=(const InLocale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string saved_;
    std::locale savedGlobal_;
    bool ok_ = false;
};

} // namespace testlocale
