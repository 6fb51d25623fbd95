// Loads the module the way a host does, after its QApplication exists, so
// that the load-time start runs inside the loader, before the module's own
// globals are constructed.  Checks that what the start set survives: the
// short date format, no load failure, no last report window.  Exit code 0
// when all hold.  Run with the module's path.
#include <QApplication>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

template <typename Fn> Fn symbol(void* lib, const char* name)
{
    void* p = ::dlsym(lib, name);
    if (!p) {
        std::fprintf(stderr, "load check: %s missing\n", name);
        std::exit(2);
    }
    return reinterpret_cast<Fn>(p);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: load_check MODULE.so\n");
        return 2;
    }
    QApplication app(argc, argv);
    void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "load check: %s\n", ::dlerror());
        return 2;
    }
    using Text = const std::string& (*)();
    using Pointer = void* (*)();
    const std::string failure = symbol<Text>(lib, "_ZN6est02611LoadFailureB5cxx11Ev")();
    const std::string format = symbol<Text>(lib, "_ZN6est02615ShortDateFormatB5cxx11Ev")();
    void* last = symbol<Pointer>(lib, "_ZN6est02615UltimoRelatorioEv")();
    int bad = 0;
    if (!failure.empty()) {
        std::fprintf(stderr, "load check: the start failed: %s\n", failure.c_str());
        ++bad;
    }
    if (format != "dd/mm/yyyy") {
        std::fprintf(stderr, "load check: short date format after the start is \"%s\"\n", format.c_str());
        ++bad;
    }
    if (last) {
        std::fprintf(stderr, "load check: a last report window before any report\n");
        ++bad;
    }
    ::dlclose(lib);
    if (!bad) std::printf("load check: the start's settings survive the load\n");
    return bad ? 1 : 0;
}
