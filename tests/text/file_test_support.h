// A folder of a test's own and small helpers on real files, for the tests
// of files written whole or not at all (tests/text, tests/est026_report).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

namespace filetest {

// Made as `prefix` + "-XXXXXX", removed with everything in it.
class Folder {
public:
    explicit Folder(const std::string& prefix)
    {
        std::filesystem::create_directories(std::filesystem::path(prefix).parent_path());
        std::string t = prefix + "-XXXXXX";
        if (!::mkdtemp(t.data())) throw std::runtime_error("cannot make a folder " + t);
        path_ = t;
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // Every name in the folder, hidden ones included.
    std::set<std::string> names() const { return namesIn(path_); }
    static std::set<std::string> namesIn(const std::string& folder)
    {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder)) out.insert(e.path().filename().string());
        return out;
    }

private:
    std::string path_;
};

inline std::string readAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

inline void writePlain(const std::string& path, const std::string& bytes, mode_t mode = 0644)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

// Permission bits; 0 when the file is not there.
inline mode_t modeOf(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace filetest
