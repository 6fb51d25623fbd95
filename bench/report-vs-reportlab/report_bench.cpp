// One size, one mode per process, so each run has its own peak memory:
//   report_bench engine ROWS OUT.pdf   lay out and write with the engine
//   report_bench raw ROWS OUT.pdf      draw already laid-out pages' text
//                                      straight onto a QPdfWriter (the floor),
//                                      with the engine's own drawing code
//                                      (report::drawOps), so the floor is
//                                      as fast as Qt drawing gets here
// Prints one line: "mode=... rows=... pages=... seconds=... first_page_ms=... peak_kb=...".
#include "report/page.h"
#include "report/report.h"
#include "reports/EstoqueLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>


namespace {

using Clock = std::chrono::steady_clock;
double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// CPU time of this process: what the comparison uses, since wall time on a
// shared machine mostly measures the other processes.
double cpuNow()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Rows computed from their number, as the Python side computes them.
class Rows : public report::DataPipeline {
public:
    explicit Rows(std::size_t n) : n_(n) { }
    void first() override { row_ = 0; }
    void next() override
    {
        if (row_ < n_) ++row_;
    }
    bool eof() const override { return row_ >= n_; }
    int fieldIndex(std::string_view name) const override
    {
        static const char* names[] = {"SEQUENCIAL_LINHA", "DESCRICAO_LINHA",
                                      "CODIGO_PRODUTO",   "DESCRICAO_PRODUTO",
                                      "CAIXAS",           "PESO",
                                      "VALOR_UNITARIO",   "VALOR_TOTAL",
                                      "P_EMPRESA",        "USUARIO"};
        for (int i = 0; i < 10; ++i)
            if (name == names[i]) return i;
        return -1;
    }
    report::Value fieldValue(int i) const override
    {
        if (row_ >= n_) return {};
        const long long r = static_cast<long long>(row_);
        const long long line = r / 40 + 1;
        const long long boxes = r % 13; // some zero boxes
        const double weight = static_cast<double>(boxes) * 18.125 + static_cast<double>(r % 7) * 0.5;
        const double unit = 12.5 + static_cast<double>(r % 5);
        switch (i) {
        case 0: return report::Value(line);
        case 1: return report::Value(std::to_string(line) + " LINHA DE PRODUTOS " + std::to_string(line));
        case 2: return report::Value(1000 + r);
        case 3: return report::Value("PRODUTO CONGELADO " + std::to_string(r));
        case 4: return report::Value(boxes);
        case 5: return report::Value(weight);
        case 6: return report::Value(unit);
        case 7: return report::Value(weight * unit);
        case 8: return report::Value(std::string("( 01) - FRIGORIFICO DEMONSTRACAO LTDA"));
        case 9: return report::Value(std::string("NORVA"));
        }
        return {};
    }
    std::size_t position() const override { return row_; }
    void seek(std::size_t r) override { row_ = r < n_ ? r : n_; }

private:
    std::size_t n_, row_ = 0;
};

// The stock report's own layout, its header filled as a run with no filter
// fills it.
void layout(report::Report& r)
{
    r.format.decimalSeparator = ",";
    r.format.thousandSeparator = ".";
    estoque::MontaLayout(r, nullptr, [](est026::CabecalhoEstoque& c) {
        c.titulo = "Estoque Físico Valorizado Sintético";
        c.linha = c.camara = "0 - <Todas>";
        c.contrato = c.conservacao = c.produto = "0 - <Todos>";
        c.almoxarifado = "1 - ALMOXARIFADO CENTRAL";
        c.mixVisivel = c.dataBaseVisivel = c.periodoVisivel = false;
    });
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s engine|raw ROWS OUT.pdf\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::string mode = argv[1];
    const std::size_t rows = std::strtoull(argv[2], nullptr, 10);
    const std::string out = argv[3];

    // warm the font machinery outside the timings (both modes)
    {
        report::Report warm;
        Rows none(0);
        warm.setPipeline(&none);
        layout(warm);
        warm.prepare();
        QImage img(10, 10, QImage::Format_RGB32);
        QPainter p(&img);
        warm.renderPage(1, p, 1);
    }

    if (mode == "engine") {
        auto t0 = Clock::now();
        const double c0 = cpuNow();
        Rows data(rows); // opening the data
        report::Report r;
        layout(r);
        r.setPipeline(&data);
        if (!r.prepare()) return 1;
        { // page 1 ready for the screen: drawn at page width in a 800 px viewer
            QImage img(800, static_cast<int>(800 * 297 / 210.0), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            r.renderPage(1, p, 800 / 210.0);
        }
        const double firstMs = since(t0) * 1000;
        const double firstCpuMs = (cpuNow() - c0) * 1000;

        auto t1 = Clock::now();
        const double c1 = cpuNow();
        r.deviceType = report::DeviceType::PDFFile;
        r.outputFileName = out;
        if (!r.printToDevices()) return 1;
        const double seconds = since(t1);
        const double cpu = cpuNow() - c1;
        std::printf("mode=engine rows=%zu pages=%d seconds=%.4f cpu_seconds=%.4f first_page_ms=%.2f "
                    "first_page_cpu_ms=%.2f peak_kb=%ld\n",
                    rows, r.pageCount(), seconds, cpu, firstMs, firstCpuMs, peakKb());
        return 0;
    }
    if (mode == "raw") {
        Rows data(rows);
        report::Report r;
        layout(r);
        r.setPipeline(&data);
        if (!r.prepare()) return 1;
        std::vector<std::vector<report::DrawOp>> pages;
        for (int n = 1; n <= r.pageCount(); ++n) pages.push_back(report::pageOps(r, n));
        auto t1 = Clock::now();
        const double c1 = cpuNow();
        QPdfWriter w(QString::fromStdString(out));
        w.setResolution(600);
        w.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter p(&w);
        const double k = 600 / 25.4;
        for (std::size_t n = 0; n < pages.size(); ++n) {
            if (n > 0) w.newPage();
            report::drawOps(pages[n], p, k);
        }
        p.end();
        const double seconds = since(t1);
        const double cpu = cpuNow() - c1;
        std::printf("mode=raw rows=%zu pages=%zu seconds=%.4f cpu_seconds=%.4f peak_kb=%ld\n", rows, pages.size(),
                    seconds, cpu, peakKb());
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
