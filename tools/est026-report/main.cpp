// est026-report: the valued stock report "EST026" written as a PDF file from
// the command line, for scheduled or headless runs.
//
// It opens the database as est026-host does (same settings rules; demo
// settings and database created when missing), publishes the host's session
// rows, synchronises the module (DBSync), creates the report window without
// showing it, runs its show handling, types the options into the panel in
// its tab order with each field's leave handling after it, as a user
// tabbing through the panel would, and clicks the window's print button: the
// window's own run prints on the "Printer" device, writing PDF.
//
// Message boxes are printed on stderr (title: text) and answered with their
// default button.  The error window's text (the ERP's wording) is printed on
// stderr.  The PDF is written aside in the target's folder and moved into
// place only when complete: a failed or stopped run leaves any earlier file
// as it was.
//
// Exit codes: 0 written; 2 bad options; 3 the run stopped at a check;
// 4 an error reached the error window; 1 the database or the module could
// not be opened.
#include "db/db.h"
#include "erp/erp_server.h"
#include "host/host_session.h"
#include "kit/DateEdit.h"
#include "kit/U_Erro.h"
#include "module/exports.h"
#include "module/module.h"
#include "print/Exportacao.h"
#include "print/QueryPipeline.h"
#include "report/format.h"
#include "report/report.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "text/integers.h"
#include "text/secrets.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: est026-report [--pdf FILE] [--xlsx FILE] [--database PATH] [--language N]\n"
    "                     [--company N] [--warehouse N] [--line CODE] [--chamber N] [--contract N]\n"
    "                     [--conservation N] [--product N] [--mix N] [--sif N]... [--movement K]...\n"
    "                     [--classes tendal,desossa,miudos,subproduto] [--base-date YYYY-MM-DD[THH:MM[:SS]]]\n"
    "                     [--period YYYY-MM-DD,YYYY-MM-DD] [--days A,B]\n"
    "                     [--available-only] [--include-blocked] [--analytic]\n"
    "Writes the valued stock report EST026 to FILE as PDF through the report window;\n"
    "--xlsx writes the report's rows (every field) to a workbook; one of the two is required.\n"
    "--chamber -1: boxes without chamber; --contract -1: boxes without contract.\n"
    "Exit: 0 written, 2 bad options, 3 stopped at a check, 4 error, 1 database or module not opened.\n";

struct Options {
    std::string pdf, database;
    std::string xlsx; // the report's rows as an .xlsx workbook
    int language = 1;
    std::optional<std::string> company, warehouse, line, chamber, contract, conservation, product, mix;
    std::vector<std::string> sif, movement;
    std::optional<std::vector<std::string>> classes;
    std::optional<db::DateTime> baseDate;
    std::optional<std::pair<db::DateTime, db::DateTime>> period;
    std::optional<std::pair<std::string, std::string>> days;
    bool availableOnly = false, includeBlocked = false, analytic = false;
};

struct BadOption {
    std::string what;
};

bool isInteger(const std::string& s, bool allowNegative)
{
    static const std::regex plain("[0-9]{1,9}"), negative("-?[0-9]{1,9}");
    return std::regex_match(s, allowNegative ? negative : plain);
}

std::pair<std::string, std::string> splitPair(const std::string& v, const std::string& option)
{
    const auto comma = v.find(',');
    if (comma == std::string::npos || v.find(',', comma + 1) != std::string::npos)
        throw BadOption{option + " needs two values separated by a comma"};
    return {v.substr(0, comma), v.substr(comma + 1)};
}

db::DateTime parseDate(const std::string& v, const std::string& option, bool withTime)
{
    static const std::regex dateOnly(R"((\d{4})-(\d{2})-(\d{2}))");
    static const std::regex dateTime(R"((\d{4})-(\d{2})-(\d{2})(?:T(\d{2}):(\d{2})(?::(\d{2}))?)?)");
    std::smatch m;
    if (!std::regex_match(v, m, withTime ? dateTime : dateOnly))
        throw BadOption{option + ": not a date: " + v};
    const int y = std::stoi(m[1]), mo = std::stoi(m[2]), d = std::stoi(m[3]);
    const int h = withTime && m[4].matched ? std::stoi(m[4]) : 0;
    const int mi = withTime && m[5].matched ? std::stoi(m[5]) : 0;
    const int s = withTime && m[6].matched ? std::stoi(m[6]) : 0;
    const db::DateTime t = db::makeDateTime(y, mo, d, h, mi, s);
    int cy, cmo, cd, ch, cmi, cs;
    db::decodeDateTime(t, cy, cmo, cd, ch, cmi, cs);
    if (cy != y || cmo != mo || cd != d || h > 23 || mi > 59 || s > 59)
        throw BadOption{option + ": not a valid date: " + v};
    return t;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw BadOption{a + " needs a value"};
            return argv[++i];
        };
        auto integer = [&](bool allowNegative) {
            std::string v = value();
            if (!isInteger(v, allowNegative)) {
                // Digits past what the field holds: out of range (a sign
                // the option does not take stays no whole number).
                const std::int64_t low = allowNegative ? -999999999 : 0;
                std::int64_t n = 0;
                if ((allowNegative || v.rfind('-', 0) != 0) &&
                    text::readWholeNumber(v, low, 999999999, n) == text::WholeNumber::OutOfRange)
                    throw BadOption{a + ": out of range (" + std::to_string(low) + " to 999999999): " + v};
                throw BadOption{a + ": not a whole number: " + v};
            }
            return v;
        };
        if (a == "--pdf") {
            o.pdf = value();
            if (o.pdf.empty())
                throw BadOption{"--pdf needs a file name"};
        } else if (a == "--xlsx") {
            o.xlsx = value();
            if (o.xlsx.empty())
                throw BadOption{"--xlsx needs a file name"};
        } else if (a == "--database") {
            o.database = value();
        } else if (a == "--language") {
            const std::string v = integer(false);
            o.language = std::stoi(v);
            if (o.language < 1 || o.language > 3)
                throw BadOption{"--language: 1 (Portuguese), 2 (Spanish) or 3 (English)"};
        } else if (a == "--company") {
            o.company = integer(false);
        } else if (a == "--warehouse") {
            o.warehouse = integer(false);
        } else if (a == "--line") {
            o.line = value();
        } else if (a == "--chamber") {
            o.chamber = integer(true);
        } else if (a == "--contract") {
            o.contract = integer(true);
        } else if (a == "--conservation") {
            o.conservation = integer(false);
        } else if (a == "--product") {
            o.product = integer(false);
        } else if (a == "--mix") {
            o.mix = integer(false);
        } else if (a == "--sif") {
            o.sif.push_back(value());
        } else if (a == "--movement") {
            o.movement.push_back(value());
        } else if (a == "--classes") {
            std::vector<std::string> list;
            std::string v = value(), item;
            for (size_t p = 0; p <= v.size(); ++p) {
                if (p == v.size() || v[p] == ',') {
                    if (item != "tendal" && item != "desossa" && item != "miudos" && item != "subproduto")
                        throw BadOption{"--classes: unknown class \"" + item + "\" (tendal, desossa, miudos, subproduto)"};
                    list.push_back(item);
                    item.clear();
                } else {
                    item += v[p];
                }
            }
            o.classes = list;
        } else if (a == "--base-date") {
            o.baseDate = parseDate(value(), a, true);
        } else if (a == "--period") {
            const auto [from, to] = splitPair(value(), a);
            o.period = {parseDate(from, a, false), parseDate(to, a, false)};
        } else if (a == "--days") {
            const auto [from, to] = splitPair(value(), a);
            if (!isInteger(from, true) || !isInteger(to, true))
                throw BadOption{"--days: two whole numbers"};
            o.days = {from, to};
        } else if (a == "--available-only") {
            o.availableOnly = true;
        } else if (a == "--include-blocked") {
            o.includeBlocked = true;
        } else if (a == "--analytic") {
            o.analytic = true;
        } else {
            throw BadOption{"unknown option " + a};
        }
    }
    if (o.pdf.empty() && o.xlsx.empty())
        throw BadOption{"--pdf FILE is required (or --xlsx FILE)"};
    return o;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

// What the run showed and how it ended.
struct Outcome {
    bool error = false;
};

// Runs one step of the panel or the run the way the window's event handling
// would: inside the boundary, where an exception goes to the application's
// handler (the error window).  False when the step did not complete.
bool step(const std::function<void()>& fn) { return ui::guarded(fn); }

} // namespace

int main(int argc, char** argv)
{
    // Headless by default where there is no display.
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("est026-report"));

    Options o;
    try {
        o = parse(argc, argv);
    } catch (const BadOption& e) {
        std::fprintf(stderr, "est026-report: %s\n%s", e.what.c_str(), kUsage);
        return 2;
    }

    // The target's folder must exist; the file is written aside in it.
    // Without --pdf the run still prints, to a file that is thrown away.
    QTemporaryDir scratch;
    const QFileInfo target(o.pdf.empty() ? scratch.filePath(QStringLiteral("est026.pdf"))
                                         : QString::fromStdString(o.pdf));
    if (!target.absoluteDir().exists()) {
        std::fprintf(stderr, "est026-report: the folder of %s does not exist\n", o.pdf.c_str());
        return 2;
    }
    if (!o.xlsx.empty() && !QFileInfo(QString::fromStdString(o.xlsx)).absoluteDir().exists()) {
        std::fprintf(stderr, "est026-report: the folder of %s does not exist\n", o.xlsx.c_str());
        return 2;
    }

    // The database, as the host opens it.
    host::Prepared prepared;
    db::ConnectionHandle handle = db::kNoHandle;
    try {
        prepared = host::prepare(o.database, host::defaultDatabasePath());
        if (prepared.createdSettings)
            std::fprintf(stderr, "est026-report: created demo settings %s\n", prepared.settingsPath.c_str());
        if (prepared.createdDatabase)
            std::fprintf(stderr, "est026-report: created demo database %s\n",
                         text::maskedDatabaseName(prepared.databasePath).c_str());
        erp::installServer();
        handle = host::connect(prepared.credentials, prepared.databasePath);
        host::publish(handle, host::sessionRows(prepared.credentials, prepared.databasePath, o.language, {}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-report: %s\n", text::withoutSecretsOf(e.what(), o.database).c_str());
        return 1;
    }

    // Message boxes on stderr, answered with their default button; the
    // error window's text on stderr.
    Outcome outcome;
    ui::MessageScript messages;
    messages.onShow = [&outcome](const ui::ShownMessage& m) {
        std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
        // A database error the error window could not word (its own query
        // failed too, e.g. the connection is gone) reaches the user as the
        // application's plain error box: an error, not a stop at a check.
        if (m.icon == ui::MsgIcon::Error && m.text.find("ORA-") != std::string::npos)
            outcome.error = true;
    };
    ui::ModalScript modals;
    modals.onShow = [&outcome](QDialog& d) {
        if (auto* erro = qobject_cast<TF_Erro*>(&d)) {
            outcome.error = true;
            QString text = QString::fromStdString(erro->memoText());
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
                text.chop(1);
            std::fprintf(stderr, "%s\n", text.toStdString().c_str());
            return int(QDialog::Accepted);
        }
        std::fprintf(stderr, "%s\n", d.windowTitle().toStdString().c_str());
        return int(QDialog::Rejected);
    };

    int rc = 0;
    try {
        est026::StartModule();
        DBSync(0, handle, 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-report: %s\n", e.what());
        return 1;
    }

    {
        TF_REstoqueFisicoValorizadoQuelmar w; // never shown
        w.setAttribute(Qt::WA_DontShowOnScreen);
        bool ok = step([&] { w.FormShow(); });

        // The panel in its tab order, each field followed by its leave handling.
        auto type = [&](QLineEdit* field, const std::optional<std::string>& v) {
            if (!ok || !v)
                return;
            field->setText(QString::fromStdString(*v));
            ok = step([&] { w.SaiDoCampo(field); });
        };
        auto check = [&](QCheckBox* box, bool on) {
            if (ok && box->isChecked() != on)
                ok = step([&] { box->setChecked(on); });
        };
        type(w.edt_empresa, o.company);
        type(w.Edt_Almoxarifado, o.warehouse);
        type(w.edLinha, o.line);
        type(w.edCamara, o.chamber);
        type(w.edContrato, o.contract);
        type(w.edtConservacao, o.conservation);
        type(w.EdtProduto, o.product);
        if (o.mix) {
            check(w.ckbMixProduto, true);
            type(w.edtMixProduto, o.mix);
        }
        if (ok && !o.sif.empty()) {
            w.MemoSIF->setPlainText(QString::fromStdString(joinLines(o.sif)));
            ok = step([&] { w.SaiDoCampo(w.MemoSIF); });
        }
        if (o.classes) {
            const std::pair<QCheckBox*, const char*> boxes[] = {
                {w.chkTendal, "tendal"}, {w.chkDesossa, "desossa"}, {w.chkMiudos, "miudos"}, {w.chkSubProduto, "subproduto"}};
            auto wanted = [&](const char* name) {
                for (const auto& c : *o.classes)
                    if (c == name)
                        return true;
                return false;
            };
            // Check the wanted ones first, so that unchecking never leaves
            // the panel without a class on the way.
            for (const auto& [box, name] : boxes)
                if (wanted(name))
                    check(box, true);
            for (const auto& [box, name] : boxes)
                if (!wanted(name))
                    check(box, false);
        }
        if (o.baseDate) {
            check(w.ckbDataBase, true);
            if (ok)
                w.edtDataBase->SetDate(*o.baseDate);
        }
        if (o.period) {
            check(w.Chk_Periodo, true);
            if (ok) {
                w.DT_Inicial->SetDate(o.period->first);
                w.DT_Final->SetDate(o.period->second);
            }
        }
        if (o.days) {
            type(w.EdtDiasEstoqueIni, o.days->first);
            type(w.EdtDiasEstoqueFim, o.days->second);
        }
        if (ok && !o.movement.empty()) {
            w.edtEspecieMovimento->setPlainText(QString::fromStdString(joinLines(o.movement)));
            ok = step([&] { w.SaiDoCampo(w.edtEspecieMovimento); });
        }
        check(w.chkListarSomenteCaixasDisponivel, o.availableOnly);
        check(w.ckbListarCaixasProducaoBloqueada, o.includeBlocked);
        if (ok && o.analytic)
            w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);

        // The window's own print path, the printer writing PDF to a file
        // beside the target.
        QTemporaryFile aside(target.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.pdf").arg(target.fileName())));
        if (ok && !aside.open()) {
            std::fprintf(stderr, "est026-report: cannot write in the folder of %s\n", o.pdf.c_str());
            ok = false;
            outcome.error = true;
        }
        if (ok) {
            aside.close();
            QFile::remove(aside.fileName()); // the run creates it when it completes
            w.ArquivoImpressao = aside.fileName().toStdString();
            w.B_Imprime->click();
            ok = !outcome.error && QFileInfo::exists(aside.fileName());
        }
        if (ok) {
            // A report file like any other the user writes (the aside file
            // was created private).
            const mode_t mask = umask(0);
            umask(mask);
            chmod(aside.fileName().toLocal8Bit().constData(), 0666 & ~mask);
        }
        // The workbook of the report's rows, written aside and renamed into
        // place by the writer, before the PDF is put in place.
        if (ok && !o.xlsx.empty()) {
            try {
                exportacao::gravaPlanilha(*w.Q_Linha, o.xlsx);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "est026-report: cannot write %s: %s\n", o.xlsx.c_str(), e.what());
                outcome.error = true;
                ok = false;
            }
        }
        if (ok && !o.pdf.empty() && std::rename(aside.fileName().toLocal8Bit().constData(), target.absoluteFilePath().toLocal8Bit().constData()) != 0) {
            std::fprintf(stderr, "est026-report: cannot write %s\n", o.pdf.c_str());
            outcome.error = true;
            ok = false;
        }
        QFile::remove(aside.fileName());

        if (ok) {
            report::Report* r = w.ppReport_Linha();
            double caixas = 0, peso = 0, valor = 0;
            std::size_t linhas = 0;
            QueryPipeline rows(w.Q_Linha.get());
            const int iCaixas = rows.fieldIndex("CAIXAS"), iPeso = rows.fieldIndex("PESO"),
                      iValor = rows.fieldIndex("VALOR_TOTAL");
            for (rows.first(); !rows.eof(); rows.next()) {
                ++linhas;
                caixas += rows.fieldValue(iCaixas).toNumber();
                peso += rows.fieldValue(iPeso).toNumber();
                valor += rows.fieldValue(iValor).toNumber();
            }
            const report::FormatSettings& f = r->format;
            if (!o.xlsx.empty())
                std::printf("workbook: %s\n", QFileInfo(QString::fromStdString(o.xlsx)).absoluteFilePath().toStdString().c_str());
            std::printf("file: %s\npages: %d\ndetail lines: %zu\nboxes: %s\nweight: %s\nvalue: %s\n",
                        o.pdf.empty() ? "-" : target.absoluteFilePath().toStdString().c_str(), r->pageCount(), linhas,
                        report::formatNumber(caixas, "#,0;-#,0", f).c_str(),
                        report::formatNumber(peso, "#,0.000;-#,0.000", f).c_str(),
                        report::formatNumber(valor, "#,0.000;-#,0.000", f).c_str());
            rc = 0;
        } else {
            rc = outcome.error ? 4 : 3;
        }
    }

    try {
        LibExit();
        db::Session::defaultSession().closeConnection(handle);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-report: %s\n", e.what());
    }
    return rc;
}
