// Reads a workbook back through openpyxl (xlsx_dump.py under Debian's
// python) and, on request, checks it in LibreOffice Calc headless
// (check_libreoffice.py).  Shared by the writer and the export tests.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#ifndef EST026_PYTHON
#define EST026_PYTHON "/usr/bin/python3"
#endif

namespace xlsxcheck {

struct CellValue {
    std::string type; // "s", "n", "d", "b"
    std::string text; // text, ISO date-time, or the number as written by JSON
    double number = 0;
    bool operator==(const CellValue&) const = default;
};

struct SheetData {
    std::string name;
    std::map<std::pair<int, int>, CellValue> cells; // (row, col) from 0
    std::map<std::string, double> widths; // "A" -> width, only set ones
    std::vector<std::string> numberFormats;
    int rows() const
    {
        int n = 0;
        for (auto& [rc, v] : cells) n = std::max(n, rc.first + 1);
        return n;
    }
    const CellValue* at(int row, int col) const
    {
        auto it = cells.find({row, col});
        return it == cells.end() ? nullptr : &it->second;
    }
};

struct Book {
    bool ok = false;
    std::string error;
    std::vector<SheetData> sheets;
};

// Single-quoted for the shell.
inline std::string shellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs a command line; its standard output (and error, when asked) and status.
inline int run(const std::string& command, std::string& output)
{
    output.clear();
    std::FILE* f = ::popen(command.c_str(), "r");
    if (!f) return -1;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) output.append(buf, n);
    int st = ::pclose(f);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

inline Book read(const std::string& path, const std::string& scriptDir)
{
    Book b;
    std::string out;
    int rc = run(std::string(EST026_PYTHON) + " " + shellQuote(scriptDir + "/xlsx_dump.py") + " " + shellQuote(path) +
                     " 2>&1",
                 out);
    if (rc != 0) {
        b.error = "openpyxl failed: " + out;
        return b;
    }
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    for (const auto& sv : doc.object().value("sheets").toArray()) {
        QJsonObject so = sv.toObject();
        SheetData s;
        s.name = so.value("name").toString().toStdString();
        for (const auto& cv : so.value("cells").toArray()) {
            QJsonArray c = cv.toArray();
            CellValue v;
            v.type = c.at(2).toString().toStdString();
            if (c.at(3).isDouble()) {
                v.number = c.at(3).toDouble();
                v.text = QString::number(v.number, 'g', 17).toStdString();
            } else if (c.at(3).isBool()) {
                v.text = c.at(3).toBool() ? "true" : "false";
            } else {
                v.text = c.at(3).toString().toStdString();
            }
            s.cells[{c.at(0).toInt(), c.at(1).toInt()}] = v;
        }
        QJsonObject w = so.value("widths").toObject();
        for (auto it = w.begin(); it != w.end(); ++it) s.widths[it.key().toStdString()] = it.value().toDouble();
        for (const auto& f : so.value("number_formats").toArray())
            s.numberFormats.push_back(f.toString().toStdString());
        b.sheets.push_back(std::move(s));
    }
    b.ok = true;
    return b;
}

// Empty when LibreOffice shows the same cells as openpyxl reads, else why not.
inline std::string libreOfficeDisagrees(const std::string& path, const std::string& scriptDir)
{
    std::string out;
    int rc = run(std::string(EST026_PYTHON) + " " + shellQuote(scriptDir + "/check_libreoffice.py") + " " +
                     shellQuote(path) + " 2>&1",
                 out);
    return rc == 0 ? std::string() : "LibreOffice check failed: " + out;
}

} // namespace xlsxcheck
