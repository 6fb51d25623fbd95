// The stock at two dates and the totals by warehouse and chamber on demo ERP
// databases: a demo file and a demo plant of the test PostgreSQL server
// (skipped without one), each with the same edits (boxes produced, shipped,
// moved and blocked between the dates), the database of the layer on each,
// and the sums a filter asks of the base tables at a date, computed here
// with plain SQL straight on them (sqlite3 on the file, libpq on the
// server), not through the database layer.
#pragma once

#include "db/db.h"
#include "reports/ValoresEstoque.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cmptest {

enum class Engine { SQLite, PostgreSQL };
std::string engineName(Engine e);

// The engine's plant, made (and edited) at its first use; false for the
// server without one.
bool available(Engine e);
// The name of the layer's database on the plant.
std::string database(Engine e);
// The server's date and time, through the layer.
db::DateTime agora(Engine e);

// Today on the plants (the demo plants are made up to today) and the dates
// the tests compare: the edits move boxes between them.
double hoje();
inline double primeiraData() { return hoje() - 60; }
inline double segundaData() { return hoje() - 10; }
// Product codes the edits give away: one produced between the dates (at the
// second date only), one shipped between them (at the first date only).
inline const char* kProdutoNovo = "102";
inline const char* kProdutoExpedido = "103";

// What a filter asks of the plain sums.
struct Filtro {
    int empresa = 1;
    int almoxarifado = 0;
    bool bloqueadas = true; // blocked production listed (a base-date run's default)
    std::vector<std::string> classes{"CCO", "CSO", "MIU", "SUB"};
    bool semCamara = false;
};

// The boxes of a filter at a base date `data` (whole day): per product line
// code and product code, and per warehouse code and chamber code (-1: the
// boxes without a chamber).
using PorProduto = std::map<std::pair<std::string, double>, est026::Valores>;
using PorCamara = std::map<std::pair<double, double>, est026::Valores>;
PorProduto somasPorProduto(Engine e, const Filtro& f, double data);
PorCamara somasPorCamara(Engine e, const Filtro& f, double data);
est026::Valores total(const PorProduto& p);

// Equal but for the order the sums were taken in.
void expectNear(double got, double want, const std::string& what);
void expectValores(const est026::Valores& got, const est026::Valores& want, const std::string& what);

// est026-report on the engine's plant; its exit code and output.
struct ToolRun {
    int code = -1;
    QString out, err;
};
ToolRun tool(Engine e, const QStringList& args);

// A fresh path in the program's output folder.
QString outPath(const QString& name);

// The checker of the workbook's sheets "Comparação" and "Almoxarifados" and
// of the PDF of the same run (check_comparacao.py), against `expected`; its
// JSON summary, or an empty object after a failure.
QJsonObject checkWorkbook(const QString& xlsx, const QString& pdf, const QJsonObject& expected);
// What the checker expects: the dates' texts, the plain sums per product
// and per chamber at both dates, the warehouses' names.
QJsonObject expected(Engine e, const Filtro& f, double primeira, double segunda);

QString pdfText(const QString& pdf, int page = 0);
int pdfPages(const QString& pdf);

} // namespace cmptest
