/*
 * Prints a Grid as a paginated table and shows it in a touch-sized preview dialog. Measure sets
 * the page margins on the printer, then derives one PageGeometry from the printable area and the
 * widest text in each column. Pages and PaintGrid both work from that geometry, so the page count
 * and the painted pages agree. Each page gets a title band with the date and time, the header row,
 * that page's slice of rows scaled to fit the width, and a footer with the page number.
 * ShowGridPrintPreview repaints through PaintGrid whenever the preview or the chosen printer
 * changes.
 */
#include "ui/reports/grid_printing.h"

#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "core/base/operator_seam.h"
#include "core/config/maker_defaults.h"
#include "ui/base/touch_style.h"
#include "ui/reports/report_style.h"

namespace vendaro::ui {

namespace {

// Padding on each side of a cell's text. Column widths add it twice; the row height adds it once.
constexpr qreal kCellPaddingMm = 1.5;

// Everything the painter needs to place rows, computed from the printer's page.
struct PageGeometry {
    QRectF page;                // the printable area in device pixels
    qreal mm = 1;               // device pixels per millimetre
    qreal scale = 1;            // < 1 when the columns are wider than the page
    std::vector<qreal> widths;  // column widths in unscaled device pixels
    qreal rowHeight = 0;        // unscaled
    qreal bandHeight = 0;       // the title band at the top and the footer band, in device pixels
    int rowsPerPage = 1;
};

QFont CellFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(9);
    return font;
}

QFont BoldCellFont() {
    QFont font = CellFont();
    font.setBold(true);
    return font;
}

const std::string& Cell(const GridRow& row, std::size_t column) {
    static const std::string empty;
    return column < row.size() ? row[column] : empty;
}

void PrepareLayout(QPrinter& printer, const GridPrintOptions& options) {
    // The goods layout uses 20 mm on every side, and other layouts 10 mm. The margins are set
    // before pageRect is read, so the measured area already excludes them.
    const qreal margin = options.goodsLayout ? 20 : 10;
    printer.setPageMargins(QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
}

PageGeometry Measure(QPrinter& printer, const Grid& grid, const GridPrintOptions& options) {
    PrepareLayout(printer, options);
    PageGeometry g;
    // Moved to the origin because, with full page off, the painter draws relative to the printable
    // area rather than the paper.
    g.page = printer.pageRect(QPrinter::DevicePixel);
    g.page.moveTo(0, 0);
    // Gives device pixels per millimetre; at 600 dpi this is 600 / 25.4, about 23.6.
    g.mm = printer.resolution() / 25.4;
    const QFontMetricsF normal(CellFont(), &printer);
    const QFontMetricsF bold(BoldCellFont(), &printer);
    const qreal padding = 2 * kCellPaddingMm * g.mm;
    g.widths.assign(grid.columnCount(), padding);
    // Each column is as wide as its widest text plus padding: the header in bold or any row in the
    // normal font.
    for (std::size_t c = 0; c < grid.columnCount(); ++c) {
        g.widths[c] =
            std::max(g.widths[c], bold.horizontalAdvance(QString::fromStdString(grid.header[c])) + padding);
        for (const auto& row : grid.rows)
            g.widths[c] = std::max(g.widths[c],
                                   normal.horizontalAdvance(QString::fromStdString(Cell(row, c))) + padding);
    }
    qreal total = 0;
    for (qreal w : g.widths) total += w;
    if (total > g.page.width())
        g.scale = g.page.width() / total;
    g.rowHeight = bold.height() + kCellPaddingMm * g.mm;
    // The bands are as tall as the margins: 20 mm for the goods layout, 10 mm otherwise.
    g.bandHeight = (options.goodsLayout ? 20 : 10) * g.mm;
    const qreal body = g.page.height() - 2 * g.bandHeight - g.rowHeight * g.scale;
    // For example, a 2700 px page with 236 px bands and 100 px rows at scale 1 leaves about 2128
    // px, which gives 21 rows per page. At least one row is kept even when none fits.
    g.rowsPerPage = std::max(1, static_cast<int>(body / (g.rowHeight * g.scale)));
    return g;
}

int Pages(const Grid& grid, const PageGeometry& g) {
    const int rows = static_cast<int>(grid.rows.size());
    // Ceiling division with a minimum of one page, so an empty grid still prints its header. For
    // example, 50 rows at 21 per page give 3 pages.
    return std::max(1, (rows + g.rowsPerPage - 1) / g.rowsPerPage);
}

void PaintRow(QPainter& painter, const GridRow& row, const PageGeometry& g, const Grid& grid, qreal y,
              bool header) {
    painter.setFont(header ? BoldCellFont() : CellFont());
    qreal x = 0;
    const qreal pad = kCellPaddingMm * g.mm;
    for (std::size_t c = 0; c < g.widths.size(); ++c) {
        const QRectF cell(x, y, g.widths[c], g.rowHeight);
        if (header)
            painter.fillRect(cell, QColor(230, 230, 230));
        painter.drawRect(cell);
        // Numeric columns are right-aligned in data rows only; header cells are always
        // left-aligned.
        const bool right = !header && c < grid.numeric.size() && grid.numeric[c];
        painter.drawText(cell.adjusted(pad, 0, -pad, 0),
                         static_cast<int>(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft)),
                         QString::fromStdString(Cell(row, c)));
        x += g.widths[c];
    }
}

}  // namespace

QString PageFooter(int page, int pages) {
    QString text = QStringLiteral("Str.%1/%2 - Vendaro").arg(page).arg(pages);
    // The web address is appended only when that constant is not empty.
    if (*kMakerWebAddress != '\0')
        text += QLatin1Char(' ') + QString::fromUtf8(kMakerWebAddress);
    return text;
}

int GridPageCount(QPrinter& printer, const Grid& grid, const GridPrintOptions& options) {
    return Pages(grid, Measure(printer, grid, options));
}

int PaintGrid(QPrinter& printer, const Grid& grid, const GridPrintOptions& options) {
    // Measured again on every paint, so the preview follows the printer's current page size and
    // resolution.
    const PageGeometry g = Measure(printer, grid, options);
    const int pages = Pages(grid, g);
    QPainter painter;
    // Returns zero pages when the printer cannot be opened for painting.
    if (!painter.begin(&printer))
        return 0;
    QPen pen(Qt::black);
    pen.setWidthF(0.2 * g.mm);
    const QString title = QString::fromStdString(grid.title);
    const QString date = options.printed.toString(QStringLiteral("dd.MM.yyyy"));
    const QString time = options.printed.toString(QStringLiteral("H:mm:ss"));
    QFont titleFont = BoldCellFont();
    titleFont.setPointSizeF(12);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            printer.newPage();
        // Reset on every page, because the translate and scale from the previous page would
        // otherwise pile up. The bands are drawn before the transform, unscaled.
        painter.resetTransform();
        painter.setPen(pen);
        // Title band: date left, title centred, time right; footer band: the page number.
        const QRectF band(0, 0, g.page.width(), g.bandHeight);
        painter.setFont(CellFont());
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, date);
        painter.drawText(band, Qt::AlignRight | Qt::AlignVCenter, time);
        painter.setFont(titleFont);
        painter.drawText(band, Qt::AlignHCenter | Qt::AlignVCenter, title);
        painter.setFont(CellFont());
        painter.drawText(QRectF(0, g.page.height() - g.bandHeight, g.page.width(), g.bandHeight),
                         Qt::AlignRight | Qt::AlignVCenter, PageFooter(page, pages));

        painter.translate(0, g.bandHeight);
        // After this, rows are placed in unscaled units, so the scale shrinks both widths and
        // heights, matching how rowsPerPage was worked out.
        painter.scale(g.scale, g.scale);
        PaintRow(painter, grid.header, g, grid, 0, true);
        const std::size_t first =
            static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(g.rowsPerPage);
        const std::size_t last = std::min(grid.rows.size(), first + static_cast<std::size_t>(g.rowsPerPage));
        for (std::size_t r = first; r < last; ++r)
            PaintRow(painter, grid.rows[r], g, grid, g.rowHeight * static_cast<qreal>(r - first + 1), false);
    }
    painter.end();
    return pages;
}

void ShowGridPrintPreview(QWidget* parent, const Grid& grid, const GridPrintOptions& options,
                          const QString& printerName, Operator& op) {
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.isEmpty())
        printer.setPrinterName(printerName);
    printer.setDocName(QString::fromStdString(grid.title));
    // With full page off, the painter's origin is the printable area inside the margins Measure
    // sets.
    printer.setFullPage(false);

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("Nahled"));
    dialog.setWindowTitle(QStringLiteral("Náhled"));
    // The screen's controls at the register's touch scale; the printed page keeps its own fonts.
    dialog.setStyleSheet(ReportStyleSheet());
    auto* preview = new QPrintPreviewWidget(&printer, &dialog);
    preview->setAccessibleName(QStringLiteral("Náhled tisku"));
    QObject::connect(preview, &QPrintPreviewWidget::paintRequested,
                     [&](QPrinter* p) { PaintGrid(*p, grid, options); });

    const auto button = [&](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, &dialog);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(120, kTouchTarget);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* previous = button(QStringLiteral("Předchozí"), "PredchoziBut");
    QPushButton* next = button(QStringLiteral("Další"), "DalsiBut");
    QPushButton* print = button(QStringLiteral("TISK"), "TiskBut");
    QPushButton* setup = button(QStringLiteral("Tiskárna..."), "TiskarnaBut");
    QPushButton* close = button(QStringLiteral("Zavřít"), "ZavritBut");
    auto* pageLabel = new QLabel(&dialog);
    pageLabel->ensurePolished();
    // Sized for a two-digit page count, so the bar does not shift as the label's text changes.
    pageLabel->setMinimumWidth(pageLabel->fontMetrics().horizontalAdvance(QStringLiteral("Strana 88 z 88")));
    const auto showPage = [preview, pageLabel] {
        pageLabel->setText(
            QStringLiteral("Strana %1 z %2").arg(preview->currentPage()).arg(preview->pageCount()));
    };
    QObject::connect(preview, &QPrintPreviewWidget::previewChanged, pageLabel, showPage);
    QObject::connect(previous, &QPushButton::clicked, preview, [preview, showPage] {
        preview->setCurrentPage(preview->currentPage() - 1);
        showPage();
    });
    QObject::connect(next, &QPushButton::clicked, preview, [preview, showPage] {
        preview->setCurrentPage(preview->currentPage() + 1);
        showPage();
    });
    // Picking a printer refreshes the preview, which paints again through PaintGrid for the new
    // page.
    QObject::connect(setup, &QPushButton::clicked, &dialog, [&] {
        QPrintDialog choose(&printer, &dialog);
        choose.setWindowTitle(QStringLiteral("Tiskárna"));
        if (choose.exec() == QDialog::Accepted)
            preview->updatePreview();
    });
    QObject::connect(print, &QPushButton::clicked, &dialog, [&] {
        preview->print();
        // On an error state the operator is told and the dialog stays open for another try;
        // otherwise the dialog closes as accepted.
        if (printer.printerState() == QPrinter::Error) {
            op.error("Tisk se nezdařil.\rTiskárna " + printer.printerName().toStdString() +
                     " tisk nepřijala.");
            return;
        }
        dialog.accept();
    });
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);

    auto* bar = new QHBoxLayout;
    bar->addWidget(previous);
    bar->addWidget(next);
    bar->addWidget(pageLabel);
    bar->addStretch(1);
    bar->addWidget(setup);
    bar->addWidget(print);
    bar->addWidget(close);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(bar);
    layout->addWidget(preview, 1);
    preview->fitToWidth();
    dialog.setWindowState(Qt::WindowMaximized);
    // Blocks until the dialog closes, so the local printer that the handlers use by reference
    // stays alive while they can run.
    dialog.exec();
}

}  // namespace vendaro::ui
