/*
 * Reads the manual, splits it into chapters and shows it in a window. ReadManual tries each
 * folder's manual.html in order and keeps the first that has chapters, else falls back to the
 * built-in resource with its figures removed. SplitManual cuts the HTML at each h1. In HelpWindow
 * the chapter list is the only driver: a row change calls showChapter through currentRowChanged,
 * the buttons just move the row, and a resize redraws the current chapter so that picture widths
 * follow the viewport.
 */
#include "ui/app/help_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/base/touch_style.h"

// The built-in copy of the manual lives in the ui library's resources; a static library needs
// them named once to be linked in.
static void InitManualResource() {
    // Called at each ReadManual, before the resource path is opened.
    Q_INIT_RESOURCE(resources);
}

namespace vendaro::ui {

namespace {

// Removes every tag, then collapses runs of whitespace; for example "<b>Start</b>\n  here" becomes
// "Start here". Entities such as &amp; are left as written.
QString PlainText(QString html) {
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return html.simplified();
}

// ok tells whether the file opened, so an unopenable path (ok false) can be told from an empty
// file (ok true); both return an empty string.
QString ReadUtf8(const QString& path, bool& ok) {
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Anything before the first h1 is dropped, and the last chapter runs to </body>, or to the end
// when there is none. For example "<h1>A</h1>x<h1>B</h1>y</body>" gives A with "<h1>A</h1>x" and B
// with "<h1>B</h1>y". Text with no h1 gives an empty list, which ReadManual counts as a failure.
QList<ManualChapter> SplitManual(const QString& html) {
    QList<ManualChapter> chapters;
    const QRegularExpression h1(
        QStringLiteral("<h1[^>]*>(.*?)</h1>"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const qsizetype bodyEnd = html.indexOf(QStringLiteral("</body>"), 0, Qt::CaseInsensitive);
    const qsizetype end = bodyEnd < 0 ? html.size() : bodyEnd;
    QRegularExpressionMatchIterator it = h1.globalMatch(html);
    QList<QRegularExpressionMatch> heads;
    while (it.hasNext()) heads.append(it.next());
    for (qsizetype i = 0; i < heads.size(); ++i) {
        const qsizetype from = heads[i].capturedStart();
        const qsizetype to = i + 1 < heads.size() ? heads[i + 1].capturedStart() : end;
        // The title is the heading's inner HTML with its tags stripped; the chapter's html keeps
        // the h1 tag itself.
        chapters.append({PlainText(heads[i].captured(1)), html.mid(from, to - from)});
    }
    return chapters;
}

// The folder beside the program comes first, so it wins over the installed share folder.
QStringList ManualFolders() {
    const QString program = QCoreApplication::applicationDirPath();
    return {program + QStringLiteral("/manual"), program + QStringLiteral("/../share/vendaro/manual")};
}

// The first folder whose file reads and has chapters wins, and its absolute path becomes folder,
// which lets pictures load. Every failed path is collected in tried for the problem text.
Manual ReadManual(const QStringList& folders, const QString& resource) {
    InitManualResource();
    Manual manual;
    QStringList tried;
    for (const QString& folder : folders) {
        const QString path = QDir(folder).absoluteFilePath(QStringLiteral("manual.html"));
        bool ok = false;
        const QString html = ReadUtf8(path, ok);
        if (!ok) {
            tried << QDir::cleanPath(path);
            continue;
        }
        // A readable file with no h1 is not accepted: it is noted and the next folder is tried.
        manual.chapters = SplitManual(html);
        if (!manual.chapters.isEmpty()) {
            manual.folder = QDir(folder).absolutePath();
            return manual;
        }
        tried << QDir::cleanPath(path) + QStringLiteral(" (bez kapitol)");
    }
    // Reached only when no folder worked; folder stays empty, which HelpWindow reads as having no
    // pictures.
    bool ok = false;
    QString html = ReadUtf8(resource, ok);
    if (ok) {
        // Without the pictures the built-in copy leaves its figures out.
        html.remove(QRegularExpression(QStringLiteral("<figure>.*?</figure>"),
                                       QRegularExpression::DotMatchesEverythingOption));
        manual.chapters = SplitManual(html);
    }
    // problem is set only when the built-in copy also fails to read or has no chapters; tried then
    // lists every path that was attempted.
    if (manual.chapters.isEmpty()) {
        tried << resource;
        manual.problem = QStringLiteral(
                             "Příručku nelze otevřít: žádný z těchto souborů nelze přečíst nebo nemá "
                             "kapitoly:\n") +
                         tried.join(QLatin1Char('\n')) +
                         QStringLiteral(
                             "\nPřeinstalujte pokladnu, nebo příručku zkopírujte do složky „manual“ "
                             "vedle programu.");
    }
    return manual;
}

HelpWindow::HelpWindow(Manual manual, QWidget* parent)
    : QWidget(parent, Qt::Window), manual_(std::move(manual)) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Nápověda – příručka Vendaro"));
    resize(1024, 768);
    setStyleSheet(QStringLiteral(
        "#HelpWindow { background: #ECEFF1; }"
        "#Kapitoly { font-size: 14pt; background: white; border: 1px solid #90A4AE; }"
        "#Kapitoly::item { min-height: 48px; padding: 0 8px; border-bottom: 1px solid #ECEFF1; color: "
        "#263238; }"
        "#Kapitoly::item:selected { background: #FFCA28; color: #263238; }"
        "#Text { font-size: 13pt; background: white; border: 1px solid #90A4AE; color: #222222; }"
        "#Obrazky { font-size: 12pt; color: #5D4037; }"
        "QPushButton { font-size: 15pt; min-height: 52px; padding: 0 20px; background: #FAFAFA;"
        " border: 1px solid #90A4AE; border-radius: 6px; color: #263238; }"
        "QPushButton:pressed { background: #CFD8DC; }"
        "QPushButton:disabled { color: #6B7B83; background: #E0E0E0; }"
        // Scrolled with a finger: a wide bar.
        "QScrollBar:vertical { width: 28px; }"));

    Kapitoly = new QListWidget(this);
    Kapitoly->setObjectName(QStringLiteral("Kapitoly"));
    Kapitoly->setAccessibleName(QStringLiteral("Kapitoly"));
    Kapitoly->setWordWrap(true);
    Kapitoly->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Kapitoly->setFixedWidth(300);
    for (const ManualChapter& c : manual_.chapters) Kapitoly->addItem(c.title);
    connect(Kapitoly, &QListWidget::currentRowChanged, this, &HelpWindow::showChapter);

    Text = new QTextBrowser(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setAccessibleName(QStringLiteral("Text příručky"));
    // A clicked link does not replace the shown chapter in the browser.
    Text->setOpenLinks(false);
    // Relative img sources resolve against the manual's folder; without one, none is set.
    if (!manual_.folder.isEmpty())
        Text->setSearchPaths({manual_.folder});
    Text->document()->setDefaultStyleSheet(
        QStringLiteral("h1 { color: #1B5E20; font-size: 20pt; } h2 { color: #263238; font-size: 16pt; }"
                       "figcaption { color: #455A64; } th { background: #ECEFF1; }"
                       "td, th { padding: 4px; } kbd, code { font-family: monospace; }"));

    Obrazky = new QLabel(this);
    Obrazky->setObjectName(QStringLiteral("Obrazky"));
    Obrazky->setText(QStringLiteral("Obrázky příručky nejsou nainstalované; zobrazuje se jen text."));
    // The notice is shown only for the built-in copy, which has no folder.
    Obrazky->setVisible(manual_.folder.isEmpty());

    PredchoziBut =
        TapButton(this, "PredchoziBut", QStringLiteral("◀ Předchozí"), QStringLiteral("Předchozí kapitola"));
    PredchoziBut->setAccessibleName(QStringLiteral("Předchozí kapitola"));
    DalsiBut = TapButton(this, "DalsiBut", QStringLiteral("Další ▶"), QStringLiteral("Další kapitola"));
    DalsiBut->setAccessibleName(QStringLiteral("Další kapitola"));
    ZavritBut = TapButton(this, "ZavritBut", QStringLiteral("Zavřít"));
    // At either end the button is disabled by showChapter, so these steps stay inside the list.
    connect(PredchoziBut, &QPushButton::clicked, this, [this] { Kapitoly->setCurrentRow(current_ - 1); });
    connect(DalsiBut, &QPushButton::clicked, this, [this] { Kapitoly->setCurrentRow(current_ + 1); });
    connect(ZavritBut, &QPushButton::clicked, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(PredchoziBut);
    buttons->addWidget(DalsiBut);
    buttons->addWidget(Obrazky, 1);
    buttons->addWidget(ZavritBut);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(Kapitoly);
    row->addWidget(Text, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(10);
    column->addLayout(row, 1);
    column->addLayout(buttons);

    // Selecting row 0 shows the first chapter through the currentRowChanged connection; with no
    // chapters the row is cleared.
    Kapitoly->setCurrentRow(manual_.chapters.isEmpty() ? -1 : 0);
}

// An index outside the chapters is ignored and leaves current_ as it was. The chapter's HTML is
// rebuilt at each call, with every matched img tag given a width.
void HelpWindow::showChapter(int index) {
    if (index < 0 || index >= manual_.chapters.size())
        return;
    current_ = index;
    // When called through currentRowChanged the row already matches, so the list is not set again.
    if (Kapitoly->currentRow() != index)
        Kapitoly->setCurrentRow(index);
    // The screenshots are wider than the text: drawn at the width there is.
    const int width = std::max(200, Text->viewport()->width() - 40);
    const QString& source = manual_.chapters[index].html;
    QString html;
    // Only tags written exactly as <img src="..."> match; any other form passes through unchanged.
    const QRegularExpression img(QStringLiteral("<img src=\"([^\"]+)\">"));
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = img.globalMatch(source); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString file = QDir(manual_.folder).absoluteFilePath(m.captured(1));
        // A missing or unreadable file gives no positive width, so that image gets the full width.
        const int natural = QImageReader(file).size().width();
        html += source.mid(done, m.capturedStart() - done);
        html += QStringLiteral("<img src=\"%1\" width=\"%2\">")
                    .arg(m.captured(1))
                    .arg(natural > 0 ? std::min(natural, width) : width);
        done = m.capturedEnd();
    }
    // The text after the last image, or the whole chapter when there were no images.
    html += source.mid(done);
    Text->setHtml(html);
    // Each chapter, and each redraw, starts at the top.
    Text->verticalScrollBar()->setValue(0);
    PredchoziBut->setEnabled(index > 0);
    DalsiBut->setEnabled(index + 1 < manual_.chapters.size());
}

// Redraws the shown chapter so that images fit the new viewport width, which also scrolls it back
// to the top. When none was shown (-1), showChapter returns early and current_ stays -1.
void HelpWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int shown = current_;
    current_ = -1;
    showChapter(shown);
}

}  // namespace vendaro::ui
