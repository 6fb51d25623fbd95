// Fuzz target: the numeric edit control's text.  Input: one byte of
// decimals and separator choice, then the text (UTF-8) put into the control.
#include "kit/NumEdit.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

TNumEdit* control()
{
    static int argc = 1;
    static char name[] = "fuzz_numedit";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    (void)app;
    static TNumEdit* edit = new TNumEdit;
    return edit;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    control();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    TNumEdit* e = control();
    e->SetDecimals(data[0] % 12);
    e->SetShowSeparator(data[0] & 0x80);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    e->setText(text);
    e->Value();
    e->DisplayText();
    e->ValueOfText(text);
    e->InRange();
    return 0;
}
