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
#include "data/helpers.h"
#include "db/db.h"
#include "db/settings.h"
#include "erp/erp_server.h"
#include "host/host_session.h"
#include "kit/DateEdit.h"
#include "kit/U_Erro.h"
#include "mail.h"
#include "module/exports.h"
#include "module/module.h"
#include "output.h"
#include "print/Exportacao.h"
#include "report/format.h"
#include "report/report.h"
#include "reports/EstoqueOpcoes.h"
#include "reports/U_REstoqueFisicoValorizadoQuelmar.h"
#include "text/format.h"
#include "text/numbers.h"
#include "text/secrets.h"
#include "ui/guard.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "ui/modal.h"
#include "ui/progress.h"

#include "est026_version.h"

#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* const kUsage =
    "usage: est026-report [--pdf FILE] [--xlsx FILE] [--workbook FILE] [--box-list FILE]\n"
    "                     [--database PATH|URI] [--language N]\n"
    "                     [--filters FILE] [--company N] [--warehouse N] [--line CODE] [--chamber N]\n"
    "                     [--contract N] [--conservation N] [--product N] [--mix N] [--sif N]... [--movement K]...\n"
    "                     [--classes tendal,desossa,miudos,subproduto] [--base-date YYYY-MM-DD[THH:MM[:SS]]]\n"
    "                     [--period YYYY-MM-DD,YYYY-MM-DD] [--days A[,B]]\n"
    "                     [--available-only] [--include-blocked | --exclude-blocked] [--analytic]\n"
    "                     [--compare-date YYYY-MM-DD[THH:MM[:SS]]] [--ageing [--age-bands D1,D2,...]]\n"
    "                     [--by-warehouse]\n"
    "                     [--summary text|json] [--mail-to ADDRESS[,ADDRESS...]] [--mail-subject TEXT]\n"
    "       est026-report --help | --version\n"
    "Writes the valued stock report EST026 to FILE as PDF through the report window;\n"
    "--xlsx writes the report's rows (every field) to a workbook; --workbook writes the report\n"
    "laid out like the page (title, filters, product lines with their totals) to a workbook;\n"
    "--box-list writes every box behind the report (box number, product, supplier, production date,\n"
    "days in stock, warehouse, chamber, SIF, movement kind, blocked, weight, value per kg, value)\n"
    "to a workbook, by product line with their totals;\n"
    "at least one of --pdf, --xlsx, --workbook and --box-list is required.\n"
    "--filters FILE: options read from FILE, one \"option = value\" a line (names without \"--\",\n"
    "flags as yes or no, '#' comments); options of the command line replace the file's.\n"
    "No option takes an empty value.  \"{date}\" in a file name stands for the run's day (YYYY-MM-DD).\n"
    "--mail-to: once the files are in place, one message with them attached to the addresses, handed\n"
    "to /usr/sbin/sendmail -t -oi (or $EST026_SENDMAIL); a refused hand-over is exit 4, the files stay.\n"
    "--chamber -1: boxes without chamber; --contract -1: boxes without contract.\n"
    "--base-date also lists boxes of blocked production, as the window does (--exclude-blocked: not).\n"
    "--period with --days: only days that are the period's own (counted from the run day), or the\n"
    "initial days alone (--days A: the final days are the period's, as in the window).\n"
    "Dates may be relative to the run day: today, today-7, yesterday, first day of this month,\n"
    "last day of the previous month, first day of the previous year... (--base-date: a time of day\n"
    "may follow, as in \"today 18:00\").\n"
    "--ageing: the ageing report instead (boxes, weight and value by bands of days in stock and a\n"
    "chart), bands up to each limit of --age-bands (increasing whole days; default 30,60,90,180,365)\n"
    "and over the last; not with --xlsx nor --analytic; --workbook then writes the sheet \"Idade\".\n"
    "--compare-date (with --base-date, another date): the stock at both dates side by side with\n"
    "the differences; not with --xlsx nor --ageing; --workbook then writes the sheet \"Comparação\".\n"
    "--by-warehouse: the report ends with its totals by warehouse and chamber and a chart (a page\n"
    "of its own; not with --ageing); --workbook adds the sheet \"Almoxarifados\".\n"
    "The database must exist (demo data: est026-erp create PATH).\n"
    "Any warning of the window ends the run without a file.\n"
    "--summary json: the summary as one JSON object (file, workbook, report_workbook, box_list,\n"
    "pages, detail_lines, boxes, weight, value; with --compare-date the totals at the base date and\n"
    "positions, one object a date: date, boxes, weight, value).\n"
    "Exit: 0 written, 2 bad options, 3 stopped at a check or a warning, 4 error,\n"
    "1 database or module not opened.\n";

struct Options {
    bool help = false, version = false;
    std::string pdf, database;
    std::string xlsx; // the report's rows as an .xlsx workbook
    std::string workbook; // the report laid out like the page, as an .xlsx workbook
    std::string boxList; // every box behind the report, as an .xlsx workbook
    int language = 1;
    bool jsonSummary = false;
    std::vector<std::string> mailTo; // the report mailed to these addresses
    std::optional<std::string> mailSubject;
    est026::OpcoesEstoque report; // what the panel is asked for
};

using est026::OpcaoInvalida;

// The tool's own options, then the report's: one table for the command
// line and the filters file.
const std::vector<est026::DefinicaoOpcao>& optionTable()
{
    using est026::DefinicaoOpcao;
    using est026::FormaOpcao;
    static const std::vector<DefinicaoOpcao> table = [] {
        std::vector<DefinicaoOpcao> t = {
            {"help", FormaOpcao::Marca, {}, true},
            {"version", FormaOpcao::Marca, {}, true},
            {"filters", FormaOpcao::Valor, {}, true},
            {"pdf"},
            {"xlsx"},
            {"workbook"},
            {"box-list"},
            {"database"},
            {"language"},
            {"summary"},
            {"mail-to", FormaOpcao::Lista},
            {"mail-subject"},
        };
        const auto& report = est026::OpcoesDoRelatorio();
        t.insert(t.end(), report.begin(), report.end());
        return t;
    }();
    return table;
}

// The text of a filters file: a regular file, read whole (a small one).
std::string readFiltersFile(const std::string& name)
{
    constexpr qint64 kLargest = 1 << 20;
    QFile f(QString::fromLocal8Bit(name.c_str()));
    const QFileInfo info(f);
    if (!info.exists()) throw OpcaoInvalida("--filters: no such file: " + name);
    if (!info.isFile()) throw OpcaoInvalida("--filters: not a file: " + name);
    if (info.size() > kLargest) throw OpcaoInvalida("--filters: larger than a filters file can be: " + name);
    if (!f.open(QIODevice::ReadOnly))
        throw OpcaoInvalida("--filters: cannot read " + name + ": " + f.errorString().toStdString());
    const QByteArray bytes = f.read(kLargest + 1);
    if (bytes.contains('\0')) throw OpcaoInvalida("--filters: not a text file: " + name);
    return bytes.toStdString();
}

Options parse(int argc, char** argv)
{
    Options o;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // --help and --version answer whatever else the line holds.
    for (const std::string& a : args) {
        if (a == "--help") o.help = true;
        if (a == "--version") o.version = true;
    }
    if (o.help || o.version) return o;

    const auto& table = optionTable();
    std::vector<est026::Atribuicao> given = est026::LeLinhaDeComando(args, table);
    std::optional<std::string> filters;
    for (const auto& a : given)
        if (a.nome == "filters") filters = a.valor;
    std::erase_if(given, [](const est026::Atribuicao& a) { return a.nome == "filters"; });
    if (filters)
        given =
            est026::SobrepoeOpcoes(est026::LeArquivoOpcoes(readFiltersFile(*filters), *filters, table), given, table);

    for (const est026::Atribuicao& a : given) {
        const std::string& v = a.valor;
        if (a.nome == "pdf") {
            o.pdf = v;
        } else if (a.nome == "xlsx") {
            o.xlsx = v;
        } else if (a.nome == "workbook") {
            o.workbook = v;
        } else if (a.nome == "box-list") {
            o.boxList = v;
        } else if (a.nome == "database") {
            o.database = v;
        } else if (a.nome == "language") {
            std::int64_t n = 0;
            if (text::readWholeNumber(v, 1, 3, n) != text::WholeNumber::Read)
                throw OpcaoInvalida(a.onde + ": 1 (Portuguese), 2 (Spanish) or 3 (English)");
            o.language = static_cast<int>(n);
        } else if (a.nome == "summary") {
            if (v != "text" && v != "json") throw OpcaoInvalida(a.onde + ": text or json");
            o.jsonSummary = v == "json";
        } else if (a.nome == "mail-to") {
            const auto addresses = est026report::parseAddresses(v, a.onde);
            o.mailTo.insert(o.mailTo.end(), addresses.begin(), addresses.end());
        } else if (a.nome == "mail-subject") {
            est026report::checkSubject(v, a.onde);
            o.mailSubject = v;
        } else if (!est026::AplicaOpcao(o.report, a)) {
            throw OpcaoInvalida("unknown option " + a.onde);
        }
    }
    if (o.pdf.empty() && o.xlsx.empty() && o.workbook.empty() && o.boxList.empty())
        throw OpcaoInvalida("--pdf FILE is required (or --xlsx FILE, --workbook FILE or --box-list FILE)");
    if (o.mailSubject && o.mailTo.empty()) throw OpcaoInvalida("--mail-subject needs --mail-to");
    // "{date}" in a file's name: the run's day, so that a schedule keeps
    // one file a run.
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    for (std::string* name : {&o.pdf, &o.xlsx, &o.workbook, &o.boxList})
        for (std::size_t at = name->find("{date}"); at != std::string::npos; at = name->find("{date}", at))
            name->replace(at, 6, today);
    est026::VerificaCombinacoes(o.report);
    if (o.report.idade && !o.xlsx.empty())
        throw OpcaoInvalida("--xlsx writes the report statement's rows; the ageing report (--ageing) has none");
    if (o.report.dataComparacao && !o.xlsx.empty())
        throw OpcaoInvalida("--xlsx writes the report statement's rows at one moment; a comparison (--compare-date) "
                            "has two positions");
    return o;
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


// The subject of a mailed report without --mail-subject: the report's name
// and the day, in the user's language.
std::string defaultSubject(int language)
{
    const ui::Translations title{"EST026 - Estoque Físico Valorizado", "EST026 - Existencias Físicas Valoradas",
                                 "EST026 - Valued Physical Stock"};
    return title.forLanguage(language) + " - " + QDate::currentDate().toString("dd/MM/yyyy").toStdString();
}

struct MailTotals {
    int pages = 0;
    std::size_t lines = 0;
    std::string boxes, weight, value; // as the report writes them
};

std::string baseName(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// The bytes of a file just put in place.
std::string readWhole(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        throw est026report::MailError(4, "cannot read " + path + ": " + f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw est026report::MailError(4, "cannot read " + path + ": " + f.errorString().toStdString());
    return bytes.toStdString();
}

// The mail's text in the user's language: the report's title, the filters
// as the page header echoes them, the totals and the files attached.
std::string mailBody(int language, TF_REstoqueFisicoValorizadoQuelmar& w,
                     const std::optional<est026::CabecalhoEstoque>& header, const MailTotals& totals,
                     const std::vector<std::string>& files)
{
    auto t = [language](const char* pt, const char* es, const char* en) {
        return ui::Translations{pt, es, en}.forLanguage(language);
    };
    std::string out = defaultSubject(language) + "\n";
    if (header) out += header->titulo + "\n";
    out += "\n" + t("Filtros", "Filtros", "Filters") + ":\n";
    auto line = [&](const std::string& label, const std::string& value) {
        if (!value.empty()) out += "  " + label + ": " + value + "\n";
    };
    const std::string company = w.edt_empresa->text().toStdString();
    const std::string companyName = w.Label4->text().toStdString();
    line(t("Empresa", "Empresa", "Company"), company + (companyName.empty() ? "" : " - " + companyName));
    if (header) {
        const est026::CabecalhoEstoque& h = *header;
        const std::string yes = t("Sim", "Sí", "Yes"), no = t("Não", "No", "No");
        line(t("Almoxarifado", "Almacén", "Warehouse"), h.almoxarifado);
        line(t("Linha de Produto", "Línea de producto", "Product line"), h.linha);
        line(t("Câmara", "Cámara", "Chamber"), h.camara);
        line(t("Contrato", "Contrato", "Contract"), h.contrato);
        line(t("Tipo Conservação", "Tipo de conservación", "Conservation type"), h.conservacao);
        line(t("Produto", "Producto", "Product"), h.produto);
        if (h.mixVisivel) line(t("Mix de Produto", "Mix de producto", "Product mix"), h.mix);
        line("SIF", h.sif);
        line(t("Espécie Movimento", "Especie de movimiento", "Movement kind"), h.especieMovimento);
        line(t("Dias Estoque", "Días en stock", "Days in stock"), h.dias);
        if (h.periodoVisivel) line(t("Período", "Período", "Period"), h.periodo);
        if (h.dataBaseVisivel) line(t("Data Base", "Fecha base", "Base date"), h.dataBase);
        line(t("Somente caixas disponíveis para venda", "Solo cajas disponibles para la venta",
               "Only boxes available for sale"),
             h.somenteDisponivelVenda ? yes : no);
        line(t("Caixas com produção bloqueada", "Cajas con producción bloqueada", "Boxes of blocked production"),
             h.producaoBloqueada ? yes : no);
    }
    out += "\n" + t("Totais", "Totales", "Totals") + ":\n";
    line(t("Caixas", "Cajas", "Boxes"), totals.boxes);
    line(t("Peso (kg)", "Peso (kg)", "Weight (kg)"), totals.weight);
    line(t("Valor", "Valor", "Value"), totals.value);
    line(t("Linhas de detalhe", "Líneas de detalle", "Detail lines"), std::to_string(totals.lines));
    line(t("Páginas", "Páginas", "Pages"), std::to_string(totals.pages));
    out += "\n" + t("Arquivos anexos", "Archivos adjuntos", "Files attached") + ":\n";
    for (const std::string& f : files) out += "  " + f + "\n";
    return out;
}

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
    } catch (const OpcaoInvalida& e) {
        std::fprintf(stderr, "est026-report: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const est026report::MailError& e) {
        std::fprintf(stderr, "est026-report: %s\n%s", e.what(), kUsage);
        return 2;
    }
    if (o.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (o.version) {
        est026PrintVersion("est026-report");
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
        output.emplace(o.pdf, o.xlsx, o.workbook, o.boxList);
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
        bool badOptions = false;
        TF_REstoqueFisicoValorizadoQuelmar w; // never shown
        w.setAttribute(Qt::WA_DontShowOnScreen);
        bool ok = step([&] { w.FormShow(); });
        // A period and days in stock that do not agree on the run day (the
        // run would take the final days from the period); the run day's
        // dates of relative ones.
        db::DateTime today = 0;
        if (ok) {
            std::string disagreement;
            ok = step([&] {
                today = DataHoraServidor();
                disagreement = est026::DesacordoPeriodoDias(o.report, today);
            });
            if (ok && !disagreement.empty()) {
                std::fprintf(stderr, "est026-report: %s\n%s", disagreement.c_str(), kUsage);
                badOptions = true;
                ok = false;
            }
        }
        // The panel in its tab order, each field followed by its leave
        // handling; any message box ends the run.
        std::optional<est026::CodigoSemNome> unnamed;
        ok = ok && !outcome.error &&
            est026::DigitaNoPainel(w, o.report,
                                   {.passo = step,
                                    .segue = [&] { return !outcome.warned && !outcome.error; },
                                    .esqueceAviso =
                                        [&] {
                                            if (!outcome.error) outcome.warned = false;
                                        },
                                    .hoje = today},
                                   unnamed);
        if (unnamed) {
            std::fprintf(stderr, "est026-report: --%s %s: no such code\n", unnamed->opcao.c_str(),
                         unnamed->codigo.c_str());
        }

        // The window's own print path, the printer writing PDF into the
        // file aside; then the workbooks; then all put in place, or none.
        // The box list reads what the run left in the session (keyed lists,
        // base-date stock): one piece of work with it.
        db::Database::Work execucao(db::Session::defaultSession().database("Data_Base"));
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
        if (ok && output->boxList()) {
            ok = step([&] { w.GravaListaCaixas(*output->boxList()); }) && !outcome.error;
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
            report::Report* r = w.RelatorioDaExecucao();
            double caixas = 0, peso = 0, valor = 0;
            std::size_t linhas = 0;
            // A comparison's positions: their dates and totals.
            struct Posicao {
                db::DateTime data;
                est026::Valores total;
            };
            std::vector<Posicao> posicoes;
            if (o.report.idade) {
                // One detail line a product; the grand totals of the bands.
                const est026::IdadeEstoque& idade = *w.idade();
                linhas = idade.produtos();
                caixas = idade.total.caixas;
                peso = idade.total.peso;
                valor = idade.total.valor;
            } else if (w.comparacao()) {
                // One detail line a row of either date; the totals at the base date.
                const est026::ComparacaoEstoque& c = *w.comparacao();
                linhas = c.linhas.size();
                caixas = c.primeira.caixas;
                peso = c.primeira.peso;
                valor = c.primeira.valor;
                posicoes = {{c.primeiraData, c.primeira}, {c.segundaData, c.segunda}};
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
            const std::string boxListName = o.boxList.empty() ? std::string() : output->boxListName();
            auto jsonName = [](const std::string& name) {
                return name.empty() ? std::string("null") : jsonString(name);
            };
            if (o.jsonSummary) {
                // Plain numbers for scripts: '.' before the decimals, no grouping.
                const text::Separators plain{".", ""};
                std::string datas;
                for (const Posicao& p : posicoes)
                    datas += std::string(datas.empty() ? "" : ", ") +
                        "{\"date\": " + jsonString(db::formatIsoDate(p.data)) +
                        ", \"boxes\": " + text::formatFixed(p.total.caixas, 0, plain) +
                        ", \"weight\": " + text::formatFixed(p.total.peso, 3, plain) +
                        ", \"value\": " + text::formatFixed(p.total.valor, 3, plain) + "}";
                std::printf("{\"file\": %s, \"workbook\": %s, \"report_workbook\": %s, \"box_list\": %s, "
                            "\"pages\": %d, \"detail_lines\": %zu, \"boxes\": %s, \"weight\": %s, \"value\": %s%s}\n",
                            jsonName(pdfName).c_str(), jsonName(xlsxName).c_str(), jsonName(workbookName).c_str(),
                            jsonName(boxListName).c_str(), r->pageCount(), linhas,
                            text::formatFixed(caixas, 0, plain).c_str(), text::formatFixed(peso, 3, plain).c_str(),
                            text::formatFixed(valor, 3, plain).c_str(),
                            posicoes.empty() ? "" : (", \"positions\": [" + datas + "]").c_str());
            } else {
                const report::FormatSettings& f = r->format;
                if (!xlsxName.empty()) std::printf("workbook: %s\n", xlsxName.c_str());
                if (!workbookName.empty()) std::printf("report workbook: %s\n", workbookName.c_str());
                if (!boxListName.empty()) std::printf("box list: %s\n", boxListName.c_str());
                if (!pdfName.empty()) std::printf("file: %s\n", pdfName.c_str());
                std::printf("pages: %d\ndetail lines: %zu\nboxes: %s\nweight: %s\nvalue: %s\n", r->pageCount(), linhas,
                            report::formatNumber(caixas, "#,0;-#,0", f).c_str(),
                            report::formatNumber(peso, "#,0.000;-#,0.000", f).c_str(),
                            report::formatNumber(valor, "#,0.000;-#,0.000", f).c_str());
                for (const Posicao& p : posicoes)
                    std::printf("at %s: boxes %s, weight %s, value %s\n", db::formatIsoDate(p.data).c_str(),
                                report::formatNumber(p.total.caixas, "#,0;-#,0", f).c_str(),
                                report::formatNumber(p.total.peso, "#,0.000;-#,0.000", f).c_str(),
                                report::formatNumber(p.total.valor, "#,0.000;-#,0.000", f).c_str());
            }
            rc = 0;

            // The files are in place: the mail, when asked for.  A refused
            // hand-over leaves them there (exit 4).
            if (!o.mailTo.empty()) {
                try {
                    const report::FormatSettings& f = r->format;
                    est026report::Mail mail;
                    mail.to = o.mailTo;
                    mail.subject = o.mailSubject ? *o.mailSubject : defaultSubject(o.language);
                    std::optional<est026::CabecalhoEstoque> header;
                    step([&] { header = w.ppHeaderBand2BeforePrint(); });
                    MailTotals totals{r->pageCount(), linhas, report::formatNumber(caixas, "#,0;-#,0", f),
                                      report::formatNumber(peso, "#,0.000;-#,0.000", f),
                                      report::formatNumber(valor, "#,0.000;-#,0.000", f)};
                    std::vector<std::string> names;
                    auto attach = [&](const std::string& path, const char* type) {
                        if (path.empty()) return;
                        mail.attachments.push_back({baseName(path), type, readWhole(path)});
                        names.push_back(baseName(path));
                    };
                    attach(pdfName, "application/pdf");
                    attach(workbookName, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
                    attach(xlsxName, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
                    attach(boxListName, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
                    mail.body = mailBody(o.language, w, header, totals, names);
                    est026report::sendMessage(est026report::composeMessage(mail));
                } catch (const std::exception& e) { // MailError, or no memory for the message
                    std::fprintf(stderr, "est026-report: the report was not mailed: %s\n", e.what());
                    rc = 4;
                }
            }
        } else {
            rc = badOptions ? 2 : outcome.error ? 4 : 3;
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
