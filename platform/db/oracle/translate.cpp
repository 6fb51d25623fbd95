// Oracle dialect -> SQLite translation (first cut: parameters only).
#include "db/oracle/translate.h"

#include <cctype>

namespace db::oracle {

Translation translate(const std::string& sql, const Options&)
{
    SqlStatement st;
    std::string out;
    size_t i = 0, n = sql.size();
    while (i < n) {
        char c = sql[i];
        if (c == '\'' || c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            if (j >= n) throw Error("ORA-01756: quoted string not properly terminated");
            out.append(sql, i, j + 1 - i);
            i = j + 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            size_t j = sql.find('\n', i);
            if (j == std::string::npos) j = n;
            i = j;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t j = sql.find("*/", i + 2);
            i = (j == std::string::npos) ? n : j + 2;
            out += ' ';
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            out += ':';
            i += 2;
        } else if (c == ':' && i + 1 < n && (std::isalnum((unsigned char)sql[i + 1]) || sql[i + 1] == '_')) {
            size_t j = i + 1;
            while (j < n && (std::isalnum((unsigned char)sql[j]) || sql[j] == '_')) ++j;
            std::string name;
            for (size_t k = i + 1; k < j; ++k) name += (char)std::toupper((unsigned char)sql[k]);
            size_t idx = 0;
            while (idx < st.paramNames.size() && st.paramNames[idx] != name) ++idx;
            if (idx == st.paramNames.size()) st.paramNames.push_back(name);
            out += "?" + std::to_string(idx + 1);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    st.sql = out;
    size_t k = out.find_first_not_of(" \t\r\n(");
    st.returnsRows = k != std::string::npos &&
                     (out.compare(k, 6, "SELECT") == 0 || out.compare(k, 6, "select") == 0 ||
                      out.compare(k, 6, "Select") == 0);
    Translation t;
    t.returnsRows = st.returnsRows;
    t.statements.push_back(std::move(st));
    return t;
}

void registerBuiltins(sqlite3*, const std::string&) {}

} // namespace db::oracle
