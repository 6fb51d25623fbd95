// Band report engine: a report is a page setup, bands (page header, group
// headers and footers, detail, summary, page footer) and the elements on
// them, fed by a DataPipeline.  Positions and sizes are in millimetres from
// the band's top left corner; font sizes are in points.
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
#include <vector>

class QImage;
class QPainter;

namespace report {

struct DrawOp;
class Report;

enum class Align { Left, Center, Right };

struct Font {
    std::string family = "Arial";   // "Arial" prints as Liberation Sans
    double size = 8;                // points
    bool bold = false;
    bool italic = false;
};

enum class ElementKind {
    Label,           // fixed text
    DataText,        // a field of the current row, with display format
    Calc,            // sum or count of a field over a group or the report
    Memo,            // multi-line text or field; wraps at blanks, may stretch
    Line,            // horizontal rule (vertical when width is 0)
    Shape,           // filled rectangle, no border
    Image,           // picture stretched into its box
    CheckBox,        // check-box drawing
    SystemVariable,  // print date/time, page number, "page N of M"
};

enum class SystemVariable { PrintDateTime, PrintDate, PrintTime, PageNumber, PageCount, PageNofM };
enum class CalcKind { Sum, Count };

struct Element {
    ElementKind kind = ElementKind::Label;
    std::string name;               // for before-print handlers
    double left = 0, top = 0, width = 0;
    double height = 0;              // 0: one line of the font (text elements)
    Font font;
    Align align = Align::Left;
    bool visible = true;
    std::uint32_t color = 0x000000; // text and line colour; fill of shapes (0xRRGGBB)

    std::string text;               // label / memo text; date format of a system variable
    std::string field;              // data text, memo or calc field
    std::string displayFormat;      // numeric pattern, e.g. "#,0.000;-#,0.000"
    bool blankWhenZero = false;     // data text / calc: empty when the value is 0
    bool stretch = false;           // memo grows downwards with its text
    CalcKind calc = CalcKind::Sum;
    int resetGroup = -1;            // calc restarts at this group's header; -1: whole report
    SystemVariable variable = SystemVariable::PageNumber;
    double lineWeight = 0.75;       // points
    bool fullWidth = false;         // line spans the printable width
    bool checked = false;           // check box state
    // Moves the element down by as much as the named element above it (a
    // stretching memo, or an element moved itself) has moved or grown.
    std::string shiftRelativeTo;
    std::shared_ptr<const QImage> image;  // picture; none when empty

    // Short constructors for the common elements.
    static Element label(std::string name, std::string text, double left, double top, double width,
                         Font font = {}, Align align = Align::Left);
    static Element dataText(std::string name, std::string field, double left, double top, double width,
                            Font font = {}, Align align = Align::Left, std::string format = {},
                            bool blankWhenZero = false);
    static Element calcSum(std::string name, std::string field, int resetGroup, double left, double top,
                           double width, Font font = {}, Align align = Align::Right,
                           std::string format = {}, bool blankWhenZero = false);
    static Element memo(std::string name, std::string textOrEmpty, std::string field, double left,
                        double top, double width, double height, Font font = {}, bool stretch = true);
    static Element line(std::string name, double top, double weight = 0.75);  // full width
    static Element shape(std::string name, double left, double top, double width, double height,
                         std::uint32_t fill);
    static Element picture(std::string name, double left, double top, double width, double height);
    static Element checkBox(std::string name, double left, double top, double width, double height,
                            bool checked = false);
    static Element variableText(std::string name, SystemVariable v, double left, double top, double width,
                                Font font = {}, Align align = Align::Left, std::string dateFormat = {});

    // Loads the picture from encoded bytes (PNG, BMP, JPEG...); empty or
    // unreadable bytes leave no picture.
    void setImageData(const std::string& bytes);
};

class Band {
public:
    double height = 0;   // design height; grows with stretching memos
    bool visible = true;
    // Called before each printing of the band (also while pages are being
    // counted); it may change element texts, visibility and check states.
    std::function<void(Band&)> beforePrint;

    Element& add(Element e);
    Element* find(std::string_view name);
    Element& operator[](std::string_view name);   // throws std::out_of_range
    std::deque<Element>& elements() { return elements_; }
    const std::deque<Element>& elements() const { return elements_; }

private:
    std::deque<Element> elements_;
};

struct Group {
    std::string field;          // the group breaks when this field changes
    std::string outlineField;   // text of the group's outline node (default: field)
    Band header, footer;
    bool keepHeaderWithDetail = true;   // no header alone at the foot of a page
};

struct PageSetup {
    double width = 210, height = 297;   // A4 portrait
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    double printableWidth() const { return width - marginLeft - marginRight; }
    double printableHeight() const { return height - marginTop - marginBottom; }
};

// Separators and texts used when printing values; tests fix them.
struct FormatSettings {
    std::string decimalSeparator = ",";
    std::string thousandSeparator = ".";
    std::string dateTimeFormat = "dd/mm/yyyy hh:nn:ss";  // default of PrintDateTime
    std::string dateFormat = "dd/mm/yyyy";
    std::string timeFormat = "hh:nn:ss";
    std::string pageNofM = "Página %1 de %2";
    // Separators of the user's locale.
    static FormatSettings system();
};

struct DateTime {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

struct OutlineNode {
    std::string text;
    int page = 0;   // 1-based
    std::vector<OutlineNode> children;
    double top = 0; // mm from the page's top edge where the node's place starts
};

enum class DeviceType { Screen, Printer, PDFFile };
const char* deviceTypeName(DeviceType t);                     // "Screen", "Printer", "PDFFile"
std::optional<DeviceType> deviceTypeFromName(std::string_view name);

// A screen the report shows itself on (the viewer).
class ScreenDevice {
public:
    virtual ~ScreenDevice();
    virtual void reportGenerated(Report& r) = 0;   // pages are counted; show page 1
    virtual void reportReset(Report& r) = 0;       // pages are gone
    virtual void statusChanged(Report& r) = 0;
    virtual void reportDestroyed(Report& r) = 0;   // forget the report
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
    Band pageHeader, detail, summary, pageFooter;
    std::string documentTitle = "Report";

    Group& addGroup(std::string field);
    std::deque<Group>& groups() { return groups_; }

    void setPipeline(DataPipeline* p) { pipeline_ = p; }
    DataPipeline* pipeline() const { return pipeline_; }

    // Devices.
    DeviceType deviceType = DeviceType::Screen;
    std::string outputFileName;     // PDFFile target; Printer prints to this PDF file when set
    bool showPrintDialog = true;    // only when a display exists
    // The print dialog offers printing to a PDF file; with no printer
    // installed it opens on that choice, with printFileName.
    bool allowPrintToFile = false;
    std::string printFileName;      // empty: Report.pdf in the user's documents folder
    std::string defaultPrintFileName() const;

    // Print time shown by the system variables; by default the moment
    // generation starts.
    void setPrintTime(std::optional<DateTime> t) { fixedPrintTime_ = t; }

    // Generation.  printToDevices() returns false when cancelled (or when the
    // user cancelled the print dialog); device failures raise DeviceError.
    bool printToDevices();
    bool printTo(DeviceType device);      // leaves deviceType untouched
    bool prepare();                       // counts pages; false when cancelled
    void reset();                         // forgets the pages
    bool prepared() const;
    int pageCount() const;                // 0 before prepare()
    const std::vector<OutlineNode>& outline() const;

    // Pages, 1-based.  pageOps() lays the page out; renderPage() draws it
    // with `pixelsPerMm` device pixels per millimetre, the page's top left
    // corner at the painter's origin.
    std::vector<DrawOp> pageOps(int pageNo);
    void renderPage(int pageNo, QPainter& painter, double pixelsPerMm);
    static void drawOps(const std::vector<DrawOp>& ops, QPainter& painter, double pixelsPerMm);

    // Progress and cancelling.  The status text follows the work ("Gerando
    // página 12"); cancel() may be called from the status handler or from
    // another thread and ends the running work at the next row.
    std::function<void(const std::string&)> onStatus;
    std::string statusText() const { return status_; }
    void cancel() { cancel_ = true; }
    bool cancelRequested() const { return cancel_; }

    void attachScreen(ScreenDevice* s);
    void detachScreen(ScreenDevice* s);

    struct Engine;   // layout state, internal

private:
    void setStatus(std::string s);
    bool writeTo(DeviceType device);

    std::deque<Group> groups_;
    DataPipeline* pipeline_ = nullptr;
    std::optional<DateTime> fixedPrintTime_;
    std::unique_ptr<Engine> engine_;
    std::vector<ScreenDevice*> screens_;
    std::string status_;
    std::atomic<bool> cancel_{false};
};

} // namespace report
