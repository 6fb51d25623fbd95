// Band report engine: a report is a page setup, bands (page header, group
// headers and footers, detail, summary, page footer) and the elements on
// them, fed by a DataPipeline.  Positions and sizes are in millimetres from
// the band's top left corner; font sizes are in points.
//
// Declaring a report: every element names its box, font and alignment, and
// its kind through `content`; a calc names the group it restarts at.
//
//     report::Report r;
//     r.setPipeline(&rows);                        // a DataPipeline
//     const report::Font f7{"Arial", 7}, f7b{"Arial", 7, true};
//
//     r.pageHeader.height = 16;
//     r.pageHeader.add({.name = "title", .left = 60, .top = 2, .width = 136,
//                       .font = {"Arial", 14, true}, .align = report::Align::Right,
//                       .content = report::Label{"Estoque Físico Valorizado"}});
//     r.pageHeader.add({.name = "rule", .top = 15, .content = report::Line{.fullWidth = true}});
//
//     report::Group& linha = r.addGroup("SEQUENCIAL_LINHA");  // breaks when the field changes
//     linha.header.height = 5;
//     linha.header.add({.name = "desc", .width = 180, .font = f7b,
//                       .content = report::DataText{.field = "DESCRICAO_LINHA"}});
//     linha.footer.height = 5;
//     linha.footer.add({.name = "totPeso", .left = 140, .width = 16, .font = f7b,
//                       .align = report::Align::Right,
//                       .content = report::Calc{.field = "PESO", .group = &linha,
//                                               .format = "#,0.000"}});
//
//     r.detail.height = 4;
//     r.detail.add({.name = "peso", .left = 140, .width = 16, .font = f7,
//                   .align = report::Align::Right,
//                   .content = report::DataText{.field = "PESO", .format = "#,0.000",
//                                               .blankWhenZero = true}});
//
//     r.summary.height = 5;                        // after the last row
//     r.summary.add({.name = "geral", .left = 140, .width = 16, .font = f7b,
//                    .align = report::Align::Right,
//                    .content = report::Calc{.field = "PESO", .format = "#,0.000"}});
//
//     r.pageFooter.height = 6;
//     r.pageFooter.add({.name = "pag", .left = 150, .top = 1, .width = 46,
//                       .align = report::Align::Right,
//                       .content = report::Variable{report::SystemVariable::PageNofM}});
//
//     r.pageHeader.beforePrint = [](report::Band& b) {   // texts that change per print
//         b["title"].as<report::Label>().text = "...";
//     };
//
// Generation runs in two steps.  prepare() walks the rows once and records
// where every page starts (row, group state, running sums, how much of a
// split band is already printed); no page is drawn.  Any page is then drawn
// on demand from its record, so memory stays flat however long the report.
// printToDevices() sends the report to its device: "Screen" (the attached
// viewers), "Printer" or "PDFFile".
#pragma once

#include "report/pipeline.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QImage;
class QPainter;

namespace text {
class AtomicFile;
}

namespace report {

struct DrawOp;
class Pagination;
class Report;

enum class Align { Left, Center, Right };

struct Font {
    std::string family = "Arial"; // "Arial" prints as Liberation Sans
    double size = 8; // points
    bool bold = false;
    bool italic = false;
};

enum class SystemVariable { PrintDateTime, PrintDate, PrintTime, PageNumber, PageCount, PageNofM };
enum class CalcKind { Sum, Count };

struct Group;

// What an element is: one description per kind.

struct Label { // fixed text
    std::string text;
};

struct DataText { // a field of the current row
    std::string field;
    std::string format; // numeric pattern, e.g. "#,0.000;-#,0.000"
    bool blankWhenZero = false; // empty when the value is 0
};

struct Calc { // sum or count of a field over a group or the report
    std::string field; // summed field; rows are counted whatever it holds
    CalcKind kind = CalcKind::Sum;
    const Group* group = nullptr; // restarts at this group's header; none: the whole report
    std::string format;
    bool blankWhenZero = false;
};

struct Memo { // multi-line text; wraps at blanks
    std::string text; // printed when no field is named
    std::string field;
    bool stretch = true; // grows downwards with its text (else cut to its height)
};

struct Line { // horizontal rule at the element's top; vertical when its width is 0
    double weight = 0.75; // points
    bool fullWidth = false; // spans the printable width whatever the element's box
};

struct Shape { // filled rectangle, no border
    std::uint32_t fill = 0xFFFFFF;
};

struct Picture { // stretched into the element's box
    std::shared_ptr<const QImage> image; // nothing is drawn when empty
    // From encoded bytes (PNG, BMP, JPEG...); empty or unreadable bytes give no picture.
    static Picture fromData(const std::string& bytes);
};

struct CheckBox { // a square box at the element's left edge, centred in its height,
    // smaller than the element; a tick when checked
    bool checked = false;
};

struct Variable { // print date/time, page number, "page N of M"
    SystemVariable which = SystemVariable::PageNumber;
    std::string format; // date/time format; empty: the report's default for `which`
};

// One series of a chart: a segment of every bar.
struct ChartSeries {
    std::string name; // legend text
    std::uint32_t color = 0x4472C4; // fill (0xRRGGBB)
    std::vector<double> values; // one per category; missing ones count as 0
};

// Horizontal stacked bars, drawn as vectors in the element's box: one bar
// per category, top to bottom, its name on the left; the series' values
// side by side from 0 (positive ones to the right, negative ones to the
// left), each bar's sum after its end; a value axis with its ticks under
// the bars and a legend of the series under the axis.  Texts in the
// element's font and colour, numbers with the report's separators.
struct Chart {
    std::vector<std::string> categories;
    std::vector<ChartSeries> series;
    std::string format; // numeric pattern of the bar sums (empty: up to 15 digits)
    std::string axisFormat; // numeric pattern of the axis ticks (empty: as `format`)
};

using Content = std::variant<Label, DataText, Calc, Memo, Line, Shape, Picture, CheckBox, Variable, Chart>;

// A text wider than its element is cut at the element's edges (memos,
// fields, sums) or runs on past them (labels, variables).  A number (a
// numeric field, a sum, or any text that reads as a formatted number, such
// as "-1.234.567,890") is never cut: it is drawn at the largest smaller
// size that fits, down to 4 pt, in its alignment and centred on its line;
// when even 4 pt is too wide it is drawn whole at 4 pt beyond the element.
struct Element {
    std::string name; // for before-print handlers
    double left = 0, top = 0, width = 0;
    double height = 0; // 0: one line of the font (text elements)
    Font font;
    Align align = Align::Left;
    bool visible = true;
    std::uint32_t color = 0x000000; // text and line colour (0xRRGGBB)
    Content content;

    // Moves the element down by as much as the named element above it on
    // the same band (a stretching memo, or an element moved itself) has
    // moved or grown.
    std::string shiftRelativeTo;

    template <typename K> bool is() const { return std::holds_alternative<K>(content); }
    // The element's description as kind K; std::logic_error naming the
    // element when it is of another kind.
    template <typename K> K& as()
    {
        if (K* k = std::get_if<K>(&content)) return *k;
        wrongKind();
    }
    template <typename K> const K& as() const { return const_cast<Element*>(this)->as<K>(); }

private:
    [[noreturn]] void wrongKind() const;
};

class Band {
public:
    double height = 0; // design height; grows with stretching memos
    bool visible = true;
    // Printed from the top of a new page (under the page header) unless the
    // page has printed nothing under its header yet.
    bool newPage = false;
    // Called before each printing of the band (also while pages are being
    // counted); it may change element texts, visibility and check states.
    std::function<void(Band&)> beforePrint;

    Element& add(Element e);
    Element* find(std::string_view name);
    Element& operator[](std::string_view name); // throws std::out_of_range
    std::deque<Element>& elements() { return elements_; }
    const std::deque<Element>& elements() const { return elements_; }

private:
    std::deque<Element> elements_;
};

struct Group {
    std::string field; // the group breaks when this field changes
    std::string outlineField; // text of the group's outline node (default: field)
    Band header, footer;
    bool keepHeaderWithDetail = true; // no header alone at the foot of a page
};

struct PageSetup {
    double width = 210, height = 297; // A4 portrait
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    double printableWidth() const { return width - marginLeft - marginRight; }
    double printableHeight() const { return height - marginTop - marginBottom; }
};

// Separators and texts used when printing values; tests fix them.
struct FormatSettings {
    std::string decimalSeparator = ",";
    std::string thousandSeparator = ".";
    std::string dateTimeFormat = "dd/mm/yyyy hh:nn:ss"; // default of PrintDateTime
    std::string dateFormat = "dd/mm/yyyy";
    std::string timeFormat = "hh:nn:ss";
    std::string pageNofM = "Página %1 de %2";
    // Separators of the user's locale.
    static FormatSettings system();
};

// Texts the engine shows or prints of its own: outline nodes of the pages,
// progress and device messages.  "%1" and "%2" stand for the numbers or
// the file name; a host working in another language replaces them.
struct ReportTexts {
    std::string outlinePage = "Página %1";
    std::string generating = "Gerando página %1";
    std::string generationCancelled = "Geração cancelada";
    std::string printing = "Imprimindo página %1 de %2";
    std::string printCancelled = "Impressão cancelada";
    std::string printDone = "Impressão concluída";
    std::string noOutputFile = "Nome do arquivo de saída não informado";
    std::string cannotWrite = "Não foi possível gravar o arquivo \"%1\"";
    std::string noPrinter = "Nenhuma impressora disponível";
    std::string cannotStartPrinting = "Não foi possível iniciar a impressão";
};

struct DateTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

struct OutlineNode {
    std::string text;
    int page = 0; // 1-based
    std::vector<OutlineNode> children;
    double top = 0; // mm from the page's top edge where the node's place starts
};

enum class DeviceType { Screen, Printer, PDFFile };
const char* deviceTypeName(DeviceType t); // "Screen", "Printer", "PDFFile"
std::optional<DeviceType> deviceTypeFromName(std::string_view name);

// A screen the report shows itself on (the viewer).
class ScreenDevice {
public:
    virtual ~ScreenDevice();
    virtual void reportGenerated(Report& r) = 0; // pages are counted; show page 1
    virtual void reportReset(Report& r) = 0; // pages are gone
    virtual void statusChanged(Report& r) = 0;
    virtual void reportDestroyed(Report& r) = 0; // forget the report
};

// Raised for device failures (file not writable, no printer).
class DeviceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    PageSetup page;
    FormatSettings format = FormatSettings::system();
    ReportTexts texts;
    Band pageHeader, detail, summary, pageFooter;
    std::string documentTitle = "Report";

    Group& addGroup(std::string field);
    std::deque<Group>& groups() { return groups_; }

    void setPipeline(DataPipeline* p) { pipeline_ = p; }
    DataPipeline* pipeline() const { return pipeline_; }

    // Devices.
    DeviceType deviceType = DeviceType::Screen;
    std::string outputFileName; // PDFFile target; Printer prints to this PDF file when set
    bool showPrintDialog = true; // only when a display exists
    // The print dialog offers printing to a PDF file; with no printer
    // installed it opens on that choice, with printFileName.
    bool allowPrintToFile = false;
    std::string printFileName; // empty: Report.pdf in the user's documents folder
    std::string defaultPrintFileName() const;

    // Print time shown by the system variables; by default the moment
    // generation starts.
    void setPrintTime(std::optional<DateTime> t) { fixedPrintTime_ = t; }

    // Generation.  printToDevices() returns false when cancelled (or when the
    // user cancelled the print dialog); device failures raise DeviceError.
    bool printToDevices();
    bool printTo(DeviceType device); // leaves deviceType untouched
    // The pages as PDF into `out`, a file written aside (text/atomic_file.h)
    // that the caller puts in place, alone or with others; the output of
    // the "Printer" device when deviceType is "Printer", else of "PDFFile".
    // False when cancelled; DeviceError when the file cannot be written.
    // A file asked for never goes to a printer: "Printer" with
    // outputFileName set writes that file the same way.
    bool printToFile(text::AtomicFile& out);
    bool prepare(); // counts pages; false when cancelled
    void reset(); // forgets the pages
    bool prepared() const;
    int pageCount() const; // 0 before prepare()
    const std::vector<OutlineNode>& outline() const;

    // Draws page `pageNo` (1-based) with `pixelsPerMm` device pixels per
    // millimetre, the page's top left corner at the painter's origin.  The
    // laid-out page itself is in report/page.h.
    void renderPage(int pageNo, QPainter& painter, double pixelsPerMm);

    // Progress and cancelling.  The status text follows the work ("Gerando
    // página 12"); cancel() may be called from the status handler or from
    // another thread and ends the running work at the next row.
    std::function<void(const std::string&)> onStatus;
    std::string statusText() const { return status_; }
    // Page by page, before each page's work: as it is counted (Counting,
    // its number, page count 0) and as it is printed or written to a file
    // (Printing, its number, the page count).  The handler may let the
    // event loop run and may cancel(): the work then ends before that page
    // (a printer's job is aborted, a file is left unfinished).
    struct PageStep {
        enum class Stage { Counting, Printing };
        Stage stage = Stage::Counting;
        int page = 0;
        int pageCount = 0;
    };
    std::function<void(const PageStep&)> onPage;
    void cancel() { cancel_ = true; }
    bool cancelRequested() const { return cancel_; }

    void attachScreen(ScreenDevice* s);
    void detachScreen(ScreenDevice* s);

private:
    friend std::vector<DrawOp> pageOps(Report& r, int pageNo);
    void setStatus(std::string s);
    bool writeTo(DeviceType device);
    bool writeFile(DeviceType device, text::AtomicFile& out);

    std::deque<Group> groups_;
    DataPipeline* pipeline_ = nullptr;
    std::optional<DateTime> fixedPrintTime_;
    std::unique_ptr<Pagination> pages_; // once counted
    std::vector<ScreenDevice*> screens_;
    std::string status_;
    std::atomic<bool> cancel_{false};
};

} // namespace report
