// The demo ERP database of these tests (the shared one of tests/support),
// attached once per test program to "Data_Base", and readers of the PDF
// files the tests print.
#pragma once

#include "demo_database.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace irtest {

// Creates the database and the connection on first use (credentials are
// made up at run time); the current company is 1.
void demo();

// Runs one statement on Data_Base; first column of the first row as text.
void exec(const std::string& sql);
std::string scalar(const std::string& sql);

// Clears the recorded and pending inconsistencies of the session.
void clearInconsistencies();

struct Inconsistencia {
    int empresa;
    db::DateTime data;
    int chave;
    std::string especie;
    std::string documento; // empty: null
    std::string descricao;
};
// Records one inconsistency row directly in the session's table.
void insert(const Inconsistencia& i);

// Fresh file name in the test's temporary folder.
QString tempPath(const QString& name);

// Output of a poppler tool; fails the test when it cannot run.
QString run(const QString& program, const QStringList& args);
// Text of one page (0: all pages), in reading order.
QString pdfText(const QString& file, int page = 0);
int pdfPages(const QString& file);

// Words of a page with their boxes in points (pdftotext -bbox).
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};
std::vector<Word> pdfWords(const QString& file, int page);

// Blanks and line breaks folded into single blanks.
QString simplified(const QString& s);

} // namespace irtest
