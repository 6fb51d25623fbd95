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

#include "report/design.h"
#include "report/elements.h"
#include "report/format.h"
#include "report/page.h"
#include "report/pipeline.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

namespace text {
class AtomicFile;
}

namespace report {

class Pagination;
class Report;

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

class Report : public ReportDesign {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // The page setup, separators, texts, bands, groups and pipeline are
    // ReportDesign's (report/design.h).
    std::string documentTitle = "Report";

    Group& addGroup(std::string field); // forgets the pages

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
    // cancel() and cancelRequested() are ReportDesign's.

    void attachScreen(ScreenDevice* s);
    void detachScreen(ScreenDevice* s);

private:
    friend std::vector<DrawOp> pageOps(Report& r, int pageNo);
    friend std::vector<PageArea> pageAreas(Report& r, int pageNo);
    void setStatus(std::string s);
    bool writeTo(DeviceType device);
    bool writeFile(DeviceType device, text::AtomicFile& out);

    std::optional<DateTime> fixedPrintTime_;
    std::unique_ptr<Pagination> pages_; // once counted
    std::vector<ScreenDevice*> screens_;
    std::string status_;
};

} // namespace report