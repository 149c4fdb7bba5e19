// A master/detail report of about 1,100 pages to PDF through the report
// framework, against the same pages (texts, fonts, positions, lines, heading
// bands) drawn directly with QPainter on QPdfWriter. Prints the ratio.
#include "foundation/system/ProcessHeap.h"
#include "MasterDetailReport.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
constexpr int kClients = 12000; // three invoices each: about 1,000 Letter pages
double g_framework = 0, g_direct = 0;
int g_pages = 0;

void BM_FrameworkPdf(benchmark::State &state)
{
    for (auto _ : state) {
        // Filling the fixture's datasets is not report output.
        state.PauseTiming();
        auto r = std::make_unique<MasterDetailReport>(false, kClients, 3);
        state.ResumeTiming();
        r->GenerateReport();
        state.PauseTiming();
        g_pages = r->CurrentPage;
        QFile::remove(r->ReportFileName());
        r.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = g_pages;
}

// The same pages as the report's: its client names, amounts grouped as it
// prints them, and on every page its two heading lines on their grey band.
void BM_DirectPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    static const char *const kNames[] = {"Harbor Tours", "Blue Lagoon Travel", "Smith & Sons"};
    const QLocale grouped(QLocale::English, QLocale::UnitedStates);
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("direct.pdf")));
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(167);
        QFont bold = font;
        bold.setBold(true);
        const double line = QFontMetricsF(font).height();
        const double top = 300, bottom = 13200 - 300 - line * 2;
        const QColor band(223, 223, 223);
        double y = top;
        int invoice = 1000;
        auto headings = [&] {
            p.fillRect(QRectF(300, y, 9600, line * 2), band);
            p.drawText(QPointF(300, y + line), QStringLiteral("Client"));
            y += line;
            p.drawText(QPointF(700, y + line), QStringLiteral("Invoice"));
            p.drawText(QPointF(1800, y + line), QStringLiteral("Description"));
            p.drawText(QPointF(9300, y + line), QStringLiteral("Amount"));
            y += line;
        };
        auto next = [&] {
            y += line;
            if (y > bottom) {
                writer.newPage();
                y = top;
                headings();
            }
        };
        p.setFont(font);
        headings();
        for (int c = 1; c <= kClients; ++c) {
            p.drawText(QPointF(300, y + line), QString::fromLatin1(kNames[(c - 1) % 3]) +
                                                   (c > 3 ? QStringLiteral(" %1").arg(c) : QString()));
            next();
            qint64 sum = 0;
            for (int i = 1; i <= 3; ++i) {
                const qint64 amount = c * 10000 + i * 1234;
                sum += amount;
                p.drawText(QPointF(700, y + line), QString::number(++invoice));
                p.drawText(QPointF(1800, y + line), QStringLiteral("Air fare, trip %1").arg(i));
                p.drawText(QPointF(8800, y + line), grouped.toString(amount / 100.0, 'f', 2));
                next();
            }
            p.setPen(QPen(Qt::black, 12));
            p.drawLine(QPointF(8500, y), QPointF(9900, y));
            p.setFont(bold);
            p.drawText(QPointF(8800, y + 120 + line), grouped.toString(sum / 100.0, 'f', 2));
            p.setFont(font);
            next();
            next();
        }
        p.end();
    }
}
} // namespace

// The machine may be shared: the ratio is taken from the fastest of five runs
// each, the run least disturbed by other work.
static double Fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}
BENCHMARK(BM_FrameworkPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_DirectPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->ComputeStatistics("min", Fastest)->ReportAggregatesOnly(true);

namespace
{
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.aggregate_name != "min")
                continue;
            if (r.benchmark_name().find("Framework") != std::string::npos)
                g_framework = r.GetAdjustedRealTime();
            else if (r.benchmark_name().find("Direct") != std::string::npos)
                g_direct = r.GetAdjustedRealTime();
        }
    }
};
} // namespace

int main(int argc, char **argv)
{
    // The heap as the desktop program, which prints the reports, sets it.
    ProcessHeap::KeepLargeBlocks();
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_direct > 0)
        std::printf("framework / direct QPainter (fastest runs): %.2f (%d pages; goal at most 1.3)\n", g_framework / g_direct, g_pages);
    benchmark::Shutdown();
    return 0;
}
