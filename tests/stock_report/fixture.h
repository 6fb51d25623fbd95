// The stock report printed from a demo ERP database: the report statement
// opened with a filter state, laid out by the report's own layout, written
// to PDF, and the PDF read back with poppler's tools.
#pragma once

#include "reports/CabecalhoEstoque.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace db {
class Query;
}

namespace srtest {

using est026::CabecalhoEstoque;

// Shared demo database of the program (Data_Base, company 1).
const std::string& demoPath();
void exec(const std::string& sql);
std::string scalar(const std::string& sql);

// Filter state of the statement (what the run would bind).
struct Filtro {
    int empresa = 1;
    bool analitico = false;
    bool disponivel = false;
    bool bloqueadas = false; // list blocked production too
};

// Opens the report statement on Data_Base with the sections and
// parameters the filter asks for.
void abre(db::Query& q, const Filtro& f);

// Prints the open query with the layout to a new PDF; returns its path.
QString imprime(db::Query& q, const CabecalhoEstoque& cabecalho, const QString& nome);

QString tempPath(const QString& name);
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr);
QString pdfText(const QString& file, int page = 0); // -layout
int pdfPages(const QString& file);

struct Word {
    QString text;
    double xMin, yMin, xMax, yMax; // mm from the page's top left corner
};
std::vector<Word> pdfWords(const QString& file, int page);

// Words of a page that make up `text` (consecutive words, same line): the
// first such run, or with nearY >= 0 the one whose top is nearest to it (mm);
// empty when not found.
std::vector<Word> find(const std::vector<Word>& words, const QString& text, double nearY = -1);

} // namespace srtest
