// Fuzz target: the localizer file.  The input is written to a private file,
// loaded, and every language and a few keys are read back.
#include "ui/localizer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string& filePath()
{
    static std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp && *tmp ? tmp : "/tmp") + "/est026-fuzz-localizer-XXXXXX";
        int fd = ::mkstemp(p.data());
        if (fd >= 0) ::close(fd);
        std::atexit([] { std::remove(filePath().c_str()); });
        return p;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(filePath().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    ui::Localizer l;
    l.load(filePath());
    l.activate();
    for (int i = -1; i <= l.languageCount(); ++i) {
        l.selectLanguage(i);
        l.text("cxSDateToday", "Hoje");
        l.text("", "");
    }
    return 0;
}
