// est026-report: the valued stock report "EST026" written as a PDF file from
// the command line, for scheduled or headless runs.
//
// It opens the database as est026-host does (same settings rules; a
// database that does not exist is an error: demo data is made by
// est026-erp create), publishes the host's session
// rows, synchronises the module (DBSync), creates the report window without
// showing it, runs its show handling, types the options into the panel in
// its tab order with each field's leave handling after it, as a user
// tabbing through the panel would, and clicks the window's print button: the
// window's own run prints on the "Printer" device, writing PDF.
//
// Message boxes are printed on stderr (title: text) and answered with their
// default button; the window shows one only to refuse or to warn, and a
// scheduled report must not silently lose a filter, so any box ends the run
// without a file (exit 3).  A code for which the leave validation finds no
// name (the window leaves its description empty and goes on) ends it the
// same way.  The error window's text (the ERP's wording) is printed on
// stderr.  The files are written aside in their folders and put in place
// only when both are complete (output.h): a failed or stopped run leaves any
// earlier file as it was.
//
// Exit codes: 0 written; 2 bad options; 3 the run stopped at a check or a
// warning; 4 an error reached the error window; 1 the database or the
// module could not be opened.
//
// The tool never shows a window: it runs on Qt's offscreen platform whatever
// the environment names, and like the other tools that hold passwords it
// marks itself not dumpable.
#include "data/QueryPipeline.h"
#include "db/db.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "host/host_session.h"
#include "kit/DateEdit.h"
#include "kit/U_Erro.h"
#include "module/exports.h"
#include "module/module.h"
#include "output.h"
#include "print/Exportacao.h"
#include "report/format.h"
#include "report/report.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "text/format.h"
#include "text/numbers.h"
#include "text/secrets.h"
#include "ui/guard.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/progress.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* const kUsage =
    "usage: est026-report [--pdf FILE] [--xlsx FILE] [--workbook FILE] [--database PATH|URI] [--language N]\n"
    "                     [--company N] [--warehouse N] [--line CODE] [--chamber N] [--contract N]\n"
    "                     [--conservation N] [--product N] [--mix N] [--sif N]... [--movement K]...\n"
    "                     [--classes tendal,desossa,miudos,subproduto] [--base-date YYYY-MM-DD[THH:MM[:SS]]]\n"
    "                     [--period YYYY-MM-DD,YYYY-MM-DD] [--days A,B]\n"
    "                     [--available-only] [--include-blocked | --exclude-blocked] [--analytic]\n"
    "                     [--ageing [--age-bands D1,D2,...]]\n"
    "                     [--summary text|json]\n"
    "       est026-report --help\n"
    "Writes the valued stock report EST026 to FILE as PDF through the report window;\n"
    "--xlsx writes the report's rows (every field) to a workbook; --workbook writes the report\n"
    "laid out like the page (title, filters, product lines with their totals) to a workbook;\n"
    "at least one of --pdf, --xlsx and --workbook is required.\n"
    "--chamber -1: boxes without chamber; --contract -1: boxes without contract.\n"
    "--base-date also lists boxes of blocked production, as the window does (--exclude-blocked: not).\n"
    "--ageing: the ageing report instead (boxes, weight and value by bands of days in stock and a\n"
    "chart), bands up to each limit of --age-bands (increasing whole days; default 30,60,90,180,365)\n"
    "and over the last; not with --xlsx; --workbook then writes the sheet \"Idade\" with its chart.\n"
    "The database must exist (demo data: est026-erp create PATH).\n"
    "Any warning of the window ends the run without a file.\n"
    "--summary json: the summary as one JSON object (file, workbook, report_workbook, pages,\n"
    "detail_lines, boxes, weight, value).\n"
    "Exit: 0 written, 2 bad options, 3 stopped at a check or a warning, 4 error,\n"
    "1 database or module not opened.\n";

struct Options {
    bool help = false;
    std::string pdf, database;
    std::string xlsx; // the report's rows as an .xlsx workbook
    std::string workbook; // the report laid out like the page, as an .xlsx workbook
    int language = 1;
    std::optional<std::string> company, warehouse, line, chamber, contract, conservation, product, mix;
    std::vector<std::string> sif, movement;
    std::optional<std::vector<std::string>> classes;
    std::optional<db::DateTime> baseDate;
    std::optional<std::pair<db::DateTime, db::DateTime>> period;
    std::optional<std::pair<std::string, std::string>> days;
    bool availableOnly = false, analytic = false;
    std::optional<bool> includeBlocked; // not given: as the window sets it
    bool jsonSummary = false;
    bool ageing = false;
    std::optional<std::vector<int>> ageBands;
};

struct BadOption {
    std::string what;
};

bool isInteger(const std::string& s, bool allowNegative)
{
    static const std::regex plain("[0-9]{1,9}"), negative("-?[0-9]{1,9}");
    return std::regex_match(s, allowNegative ? negative : plain);
}

// The value of a text that isInteger() accepted (or a regex group of digits).
int toInt(const std::string& s)
{
    int v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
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
    if (!std::regex_match(v, m, withTime ? dateTime : dateOnly)) throw BadOption{option + ": not a date: " + v};
    const int y = toInt(m[1]), mo = toInt(m[2]), d = toInt(m[3]);
    const int h = withTime && m[4].matched ? toInt(m[4]) : 0;
    const int mi = withTime && m[5].matched ? toInt(m[5]) : 0;
    const int s = withTime && m[6].matched ? toInt(m[6]) : 0;
    if (y < 1900) throw BadOption{option + ": a year from 1900 on: " + v};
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
            if (i + 1 >= argc) throw BadOption{a + " needs a value"};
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
        // A chamber or contract: a code, 0 (every one) or -1 (none).
        auto codeOrNone = [&] {
            std::string v = integer(true);
            if (toInt(v) < -1) throw BadOption{a + ": a code, 0 (every one) or -1 (none): " + v};
            return v;
        };
        if (a == "--help") {
            o.help = true;
            return o;
        } else if (a == "--pdf") {
            o.pdf = value();
            if (o.pdf.empty()) throw BadOption{"--pdf needs a file name"};
        } else if (a == "--xlsx") {
            o.xlsx = value();
            if (o.xlsx.empty()) throw BadOption{"--xlsx needs a file name"};
        } else if (a == "--workbook") {
            o.workbook = value();
            if (o.workbook.empty()) throw BadOption{"--workbook needs a file name"};
        } else if (a == "--database") {
            o.database = value();
            if (o.database.empty())
                throw BadOption{"--database needs a database path or URI (an empty one names none)"};
        } else if (a == "--language") {
            const std::string v = integer(false);
            o.language = toInt(v);
            if (o.language < 1 || o.language > 3)
                throw BadOption{"--language: 1 (Portuguese), 2 (Spanish) or 3 (English)"};
        } else if (a == "--company") {
            o.company = integer(false);
        } else if (a == "--warehouse") {
            o.warehouse = integer(false);
        } else if (a == "--line") {
            o.line = value();
        } else if (a == "--chamber") {
            o.chamber = codeOrNone();
        } else if (a == "--contract") {
            o.contract = codeOrNone();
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
                        throw BadOption{"--classes: unknown class \"" + item +
                                        "\" (tendal, desossa, miudos, subproduto)"};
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
            if (!isInteger(from, true) || !isInteger(to, true)) throw BadOption{"--days: two whole numbers"};
            o.days = {from, to};
        } else if (a == "--available-only") {
            o.availableOnly = true;
        } else if (a == "--include-blocked" || a == "--exclude-blocked") {
            const bool include = a == "--include-blocked";
            if (o.includeBlocked && *o.includeBlocked != include)
                throw BadOption{"--include-blocked and --exclude-blocked exclude each other"};
            o.includeBlocked = include;
        } else if (a == "--analytic") {
            o.analytic = true;
        } else if (a == "--ageing") {
            o.ageing = true;
        } else if (a == "--age-bands") {
            std::string why;
            o.ageBands = est026::LeFaixasIdade(value(), why);
            if (!o.ageBands) throw BadOption{"--age-bands: " + why};
        } else if (a == "--summary") {
            const std::string v = value();
            if (v != "text" && v != "json") throw BadOption{"--summary: text or json"};
            o.jsonSummary = v == "json";
        } else {
            throw BadOption{"unknown option " + a};
        }
    }
    if (o.pdf.empty() && o.xlsx.empty() && o.workbook.empty())
        throw BadOption{"--pdf FILE is required (or --xlsx FILE, or --workbook FILE)"};
    if (o.ageBands && !o.ageing) throw BadOption{"--age-bands needs --ageing"};
    if (o.ageing && !o.xlsx.empty())
        throw BadOption{"--xlsx writes the report statement's rows; the ageing report (--ageing) has none"};
    return o;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// What the run showed and how it ended.
struct Outcome {
    bool error = false; // an error reached the error window (exit 4)
    bool warned = false; // the window showed a message box (exit 3)
};

// A text as a JSON string: quoted, with quotes, backslashes and control
// characters escaped (the text is UTF-8 and stays so).
std::string jsonString(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buf;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Qt's start-up notes that say nothing to the user of a command-line tool
// (it picked a runtime folder of its own); everything else goes on to Qt's
// handler.
QtMessageHandler qtHandler = nullptr;
void quietStartup(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (qtHandler)
        qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The run's steps as one line on stderr when it is a terminal, rewritten in
// place (carriage return) and cleared at the end; anything else the tool
// prints there clears it first.
class ProgressLine {
public:
    void show(const std::string& step)
    {
        if (!tty_) return;
        if (step.empty()) return clear();
        const std::size_t width = columns(step);
        std::string line = "\r" + step;
        if (width < shown_) line.append(shown_ - width, ' ');
        if (width < shown_) line.append(shown_ - width, '\b');
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        shown_ = width;
    }
    void clear()
    {
        if (!tty_ || shown_ == 0) return;
        std::fputs(("\r" + std::string(shown_, ' ') + "\r").c_str(), stderr);
        std::fflush(stderr);
        shown_ = 0;
    }

private:
    // Characters of a UTF-8 text (every byte that does not continue one).
    static std::size_t columns(const std::string& s)
    {
        std::size_t n = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) ++n;
        return n;
    }
    bool tty_ = ::isatty(STDERR_FILENO) == 1;
    std::size_t shown_ = 0;
};
ProgressLine progressLine;

// Runs one step of the panel or the run the way the window's event handling
// would: inside the boundary, where an exception goes to the application's
// handler (the error window).  False when the step did not complete.
bool step(const std::function<void()>& fn) { return ui::guarded(fn); }

} // namespace

int main(int argc, char** argv)
{
    db::markProcessNotDumpable(); // it holds passwords

    Options o;
    try {
        o = parse(argc, argv);
    } catch (const BadOption& e) {
        std::fprintf(stderr, "est026-report: %s\n%s", e.what.c_str(), kUsage);
        return 2;
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }

    // Never a window, so never a display: the offscreen platform, whatever
    // the environment names (a DISPLAY without a server would end the run).
    // Qt is given no argument of the command line.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char platformOption[] = "-platform", offscreen[] = "offscreen";
    int qtArgc = 3;
    char* qtArgv[] = {argv[0], platformOption, offscreen, nullptr};
    qtHandler = qInstallMessageHandler(quietStartup);
    QApplication app(qtArgc, qtArgv);
    QCoreApplication::setApplicationName(QStringLiteral("est026-report"));

    // The files, written aside in their folders and put in place at the end.
    std::optional<est026report::Output> output;
    try {
        output.emplace(o.pdf, o.xlsx, o.workbook);
    } catch (const est026report::OutputError& e) {
        std::fprintf(stderr, "est026-report: %s\n", e.what());
        return e.exitCode();
    }

    // The database, as the host opens it.
    host::Prepared prepared;
    db::ConnectionHandle handle = db::kNoHandle;
    try {
        prepared = host::prepare(o.database, host::defaultDatabasePath(), false);
        erp::installServer();
        handle = host::connect(prepared.credentials, prepared.databasePath);
        host::publish(handle, host::sessionRows(prepared.credentials, prepared.databasePath, o.language, {}));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-report: %s\n",
                     host::failureLine(text::withoutSecretsOf(e.what(), o.database), o.language).c_str());
        return 1;
    }

    // Message boxes on stderr, answered with their default button; the
    // error window's text on stderr.
    Outcome outcome;
    ui::MessageScript messages;
    messages.onShow = [&outcome](const ui::ShownMessage& m) {
        progressLine.clear();
        std::fprintf(stderr, "%s: %s\n", m.title.c_str(), m.text.c_str());
        outcome.warned = true;
        // A database error the error window could not word (its own query
        // failed too, e.g. the connection is gone) reaches the user as the
        // application's plain error box: an error, not a stop at a check.
        if (m.icon == ui::MsgIcon::Error && m.text.find("ORA-") != std::string::npos) outcome.error = true;
    };
    ui::ModalScript modals;
    modals.onShow = [&outcome](QDialog& d) {
        progressLine.clear();
        if (auto* erro = qobject_cast<TF_Erro*>(&d)) {
            outcome.error = true;
            QString text = QString::fromStdString(erro->memoText());
            while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
            std::fprintf(stderr, "%s\n", text.toStdString().c_str());
            return int(QDialog::Accepted);
        }
        // Nobody answers a dialog here: it is cancelled, and the run ends.
        std::fprintf(stderr, "%s\n", d.windowTitle().toStdString().c_str());
        outcome.warned = true;
        return int(QDialog::Rejected);
    };

    ui::setProgressObserver([](const std::string& step) { progressLine.show(step); });

    int rc = 0;
    try {
        est026::StartModule();
        DBSync(0, handle, 0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "est026-report: %s\n", host::failureLine(e.what(), o.language).c_str());
        return 1;
    }

    {
        TF_REstoqueFisicoValorizadoQuelmar w; // never shown
        w.setAttribute(Qt::WA_DontShowOnScreen);
        bool ok = step([&] { w.FormShow(); });
        // Every step so far completed, without a message box.
        auto going = [&] { return ok && !outcome.warned && !outcome.error; };
        // The show and the company's leave load a company's default
        // warehouse; one the window refuses there is replaced by the
        // warehouse (or the company) typed next, whose own validation then
        // decides: that warning does not count.
        auto replaced = [&](bool typedNext) {
            if (ok && !outcome.error && typedNext) outcome.warned = false;
        };
        replaced(o.company || o.warehouse);

        // The panel in its tab order, each field followed by its leave handling.
        auto type = [&](QLineEdit* field, const std::optional<std::string>& v) {
            if (!going() || !v) return;
            field->setText(QString::fromStdString(*v));
            ok = step([&] { w.SaiDoCampo(field); });
        };
        // A code typed into a field whose leave validation found no name for
        // it: the window leaves the description empty and goes on.
        auto named = [&](const char* option, const std::optional<std::string>& v, const QLabel* description) {
            if (going() && v && description->text().isEmpty()) {
                std::fprintf(stderr, "est026-report: %s %s: no such code\n", option, v->c_str());
                ok = false;
            }
        };
        auto check = [&](QCheckBox* box, bool on) {
            if (going() && box->isChecked() != on) ok = step([&] { box->setChecked(on); });
        };
        type(w.edt_empresa, o.company);
        named("--company", o.company, w.Label4);
        replaced(o.company && o.warehouse);
        type(w.Edt_Almoxarifado, o.warehouse);
        type(w.edLinha, o.line);
        type(w.edCamara, o.chamber);
        named("--chamber", o.chamber, w.lblCamara);
        type(w.edContrato, o.contract);
        named("--contract", o.contract, w.lblContrato);
        type(w.edtConservacao, o.conservation);
        named("--conservation", o.conservation, w.txtConservacao);
        type(w.EdtProduto, o.product);
        if (o.mix) {
            check(w.ckbMixProduto, true);
            type(w.edtMixProduto, o.mix);
        }
        if (going() && !o.sif.empty()) {
            w.MemoSIF->setPlainText(QString::fromStdString(joinLines(o.sif)));
            ok = step([&] { w.SaiDoCampo(w.MemoSIF); });
        }
        if (o.classes) {
            const std::pair<QCheckBox*, const char*> boxes[] = {{w.chkTendal, "tendal"},
                                                                {w.chkDesossa, "desossa"},
                                                                {w.chkMiudos, "miudos"},
                                                                {w.chkSubProduto, "subproduto"}};
            auto wanted = [&](const char* name) {
                for (const auto& c : *o.classes)
                    if (c == name) return true;
                return false;
            };
            // Check the wanted ones first, so that unchecking never leaves
            // the panel without a class on the way.
            for (const auto& [box, name] : boxes)
                if (wanted(name)) check(box, true);
            for (const auto& [box, name] : boxes)
                if (!wanted(name)) check(box, false);
        }
        if (o.baseDate) {
            // Checking it checks the blocked-production box too.
            check(w.ckbDataBase, true);
            if (going()) w.edtDataBase->SetDate(*o.baseDate);
        }
        if (o.period) {
            check(w.Chk_Periodo, true);
            if (going()) {
                w.DT_Inicial->SetDate(o.period->first);
                w.DT_Final->SetDate(o.period->second);
            }
        }
        if (o.days) {
            type(w.EdtDiasEstoqueIni, o.days->first);
            type(w.EdtDiasEstoqueFim, o.days->second);
        }
        if (going() && !o.movement.empty()) {
            w.edtEspecieMovimento->setPlainText(QString::fromStdString(joinLines(o.movement)));
            ok = step([&] { w.SaiDoCampo(w.edtEspecieMovimento); });
        }
        if (o.availableOnly) check(w.chkListarSomenteCaixasDisponivel, true);
        if (o.includeBlocked) check(w.ckbListarCaixasProducaoBloqueada, *o.includeBlocked);
        if (going() && o.analytic) w.rdgOpcoesAnaliticoSintetico->SetItemIndex(1);
        if (o.ageing) check(w.ckbFaixasIdade, true);
        if (o.ageBands) w.FaixasIdade = *o.ageBands;
        ok = going();

        // The window's own print path, the printer writing PDF into the
        // file aside; then the workbook of the report's rows; then both put
        // in place, or neither.
        if (ok) {
            w.ArquivoAParte = &output->pdf();
            w.B_Imprime->click();
            ok = !outcome.error && !outcome.warned && output->printed();
        }
        if (ok && output->xlsx()) {
            try {
                exportacao::gravaPlanilha(*w.Q_Linha, *output->xlsx());
            } catch (const std::exception& e) {
                std::fprintf(stderr, "est026-report: cannot write %s: %s\n", o.xlsx.c_str(), e.what());
                outcome.error = true;
                ok = false;
            }
        }
        if (ok && output->workbook()) {
            ok = step([&] { w.GravaPlanilha(*output->workbook()); }) && !outcome.error;
            if (!ok) outcome.error = true;
        }
        if (ok) {
            try {
                output->commit();
            } catch (const est026report::OutputError& e) {
                std::fprintf(stderr, "est026-report: %s\n", e.what());
                outcome.error = true;
                ok = false;
            }
        }

        if (ok) {
            report::Report* r = o.ageing ? w.ppReport_Idade() : w.ppReport_Linha();
            double caixas = 0, peso = 0, valor = 0;
            std::size_t linhas = 0;
            if (o.ageing) {
                // One detail line a product; the grand totals of the bands.
                const est026::IdadeEstoque& idade = *w.idade();
                linhas = idade.produtos();
                caixas = idade.total.caixas;
                peso = idade.total.peso;
                valor = idade.total.valor;
            } else {
                QueryPipeline rows(w.Q_Linha.get());
                const int iCaixas = rows.fieldIndex("CAIXAS"), iPeso = rows.fieldIndex("PESO"),
                          iValor = rows.fieldIndex("VALOR_TOTAL");
                for (rows.first(); !rows.eof(); rows.next()) {
                    ++linhas;
                    caixas += rows.fieldValue(iCaixas).toNumber();
                    peso += rows.fieldValue(iPeso).toNumber();
                    valor += rows.fieldValue(iValor).toNumber();
                }
            }
            const std::string pdfName = o.pdf.empty() ? std::string() : output->pdfName();
            const std::string xlsxName = o.xlsx.empty() ? std::string() : output->xlsxName();
            const std::string workbookName = o.workbook.empty() ? std::string() : output->workbookName();
            if (o.jsonSummary) {
                // Plain numbers for scripts: '.' before the decimals, no grouping.
                const text::Separators plain{".", ""};
                std::printf("{\"file\": %s, \"workbook\": %s, \"report_workbook\": %s, \"pages\": %d, "
                            "\"detail_lines\": %zu, \"boxes\": %s, \"weight\": %s, \"value\": %s}\n",
                            pdfName.empty() ? "null" : jsonString(pdfName).c_str(),
                            xlsxName.empty() ? "null" : jsonString(xlsxName).c_str(),
                            workbookName.empty() ? "null" : jsonString(workbookName).c_str(), r->pageCount(), linhas,
                            text::formatFixed(caixas, 0, plain).c_str(), text::formatFixed(peso, 3, plain).c_str(),
                            text::formatFixed(valor, 3, plain).c_str());
            } else {
                const report::FormatSettings& f = r->format;
                if (!xlsxName.empty()) std::printf("workbook: %s\n", xlsxName.c_str());
                if (!workbookName.empty()) std::printf("report workbook: %s\n", workbookName.c_str());
                if (!pdfName.empty()) std::printf("file: %s\n", pdfName.c_str());
                std::printf("pages: %d\ndetail lines: %zu\nboxes: %s\nweight: %s\nvalue: %s\n", r->pageCount(), linhas,
                            report::formatNumber(caixas, "#,0;-#,0", f).c_str(),
                            report::formatNumber(peso, "#,0.000;-#,0.000", f).c_str(),
                            report::formatNumber(valor, "#,0.000;-#,0.000", f).c_str());
            }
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
