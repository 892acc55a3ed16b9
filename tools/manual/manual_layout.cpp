/*
 * Draws a ManualBook onto a PDF writer page by page and saves the result. WriteManual builds the
 * book, which sets the writer up and lays the documents out. It then paints the optional title
 * page and contents, followed by the body pages, into an in-memory buffer, adding running titles
 * and page numbers. When navigation is compiled in, bookmarks and the links of the contents and
 * the index are computed from the book and added to the buffered PDF. Only then is the file
 * written and committed, and every numbering counts sheets of the file.
 */
#include "tools/manual/manual_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <algorithm>

#include "tools/manual/manual_book.h"
#include "tools/manual/manual_navigation.h"
#include "tools/manual/manual_style.h"

namespace tarvix {

using namespace manual;

namespace {

// The document is laid out as one tall strip of equal pages. Shifting the painter up and clipping
// to one slice draws only the requested page at the sheet's top; page 2 with height 1000 is the
// slice from y 2000 to 3000.
void DrawDocumentPage(QPainter& painter, const QTextDocument& doc, int page) {
    const QSizeF size = doc.pageSize();
    const QRectF view(0, page * size.height(), size.width(), size.height());
    painter.save();
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    // Text is drawn black whatever palette the application carries.
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

QRectF TextColumn(const QPdfWriter& writer) {
    // The full page height minus the side margins; headers, footers and the title page all align
    // to this column.
    return QRectF(MmToDevice(kSideMm), 0, writer.width() - 2 * MmToDevice(kSideMm),
                  writer.height());
}

void DrawFooter(QPainter& painter, const QPdfWriter& writer, int pageNumber) {
    painter.save();
    painter.setFont(DocumentFont(9));
    painter.setPen(kGrey);
    const QRectF column = TextColumn(writer);
    // The footer box starts 0.65 of the bottom margin above the page's bottom edge, so the number
    // sits inside that margin.
    const QRectF footer(column.left(), writer.height() - MmToDevice(kBottomMm) * 0.65,
                        column.width(), MmToDevice(6));
    painter.drawText(footer, Qt::AlignHCenter | Qt::AlignTop, QString::number(pageNumber));
    painter.restore();
}

void DrawHeader(QPainter& painter, const QPdfWriter& writer, const QString& text) {
    painter.save();
    painter.setFont(DocumentFont(8.5));
    painter.setPen(kGrey);
    const QRectF column = TextColumn(writer);
    // The header text ends on a baseline at 0.6 of the top margin, and its rule is drawn 1.2 mm
    // below that baseline.
    const qreal baseline = MmToDevice(kTopMm) * 0.6;
    const QRectF header(column.left(), baseline - MmToDevice(5), column.width(), MmToDevice(5));
    painter.drawText(header, Qt::AlignRight | Qt::AlignBottom, text);
    painter.setPen(QPen(kRule, MmToDevice(0.2)));
    painter.drawLine(QPointF(column.left(), baseline + MmToDevice(1.2)),
                     QPointF(column.right(), baseline + MmToDevice(1.2)));
    painter.restore();
}

void DrawTitlePage(QPainter& painter, const QPdfWriter& writer, const TitlePage& titlePage) {
    painter.save();
    const QRectF column = TextColumn(writer);
    // The title block starts at 22% of the page height and is pushed down past the logo when there
    // is one.
    qreal y = writer.height() * 0.22;
    if (!titlePage.logo.isNull()) {
        const qreal side = MmToDevice(38);
        painter.drawImage(QRectF(column.center().x() - side / 2, y, side, side), titlePage.logo);
        y += side + MmToDevice(12);
    }
    auto line = [&](const QString& text, qreal points, bool bold, const QColor& colour,
                    qreal gapMm) {
        QFont font = DocumentFont(10);
        font.setPointSizeF(points);
        font.setBold(bold);
        painter.setFont(font);
        painter.setPen(colour);
        const QRectF box(column.left(), y, column.width(), writer.height());
        // The measured height of the wrapped text moves y on, so a title that wraps pushes the
        // subtitle down.
        const QRectF used =
            painter.boundingRect(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        y += used.height() + MmToDevice(gapMm);
    };
    line(titlePage.title, 40, true, kInk, 6);
    line(titlePage.subtitle, 17, false, Qt::black, 0);
    painter.setFont(DocumentFont(10));
    painter.setPen(kGrey);
    const QRectF bottom(column.left(), writer.height() - MmToDevice(45), column.width(),
                        MmToDevice(10));
    painter.drawText(bottom, Qt::AlignHCenter | Qt::AlignBottom, titlePage.edition);
    painter.restore();
}

#ifdef TARVIX_MANUAL_NAVIGATION
// A title's place in the file: a little above its line, so that the reader sees it whole.
PdfPlace BodyPlace(const ManualBook& book, const ContentsEntry& entry) {
    // The sheet is the book's first body sheet plus the entry's body page. The top is raised by 4
    // mm, clamped at the page's top, and converted to points for the PDF.
    return {book.FirstBodySheet() + entry.bodyPage,
            std::max<qreal>(0, DeviceToPt(entry.top - MmToDevice(4)))};
}

// A chapter's bookmark carries its number, as its running title does.
QList<PdfBookmark> Bookmarks(const ManualBook& book) {
    QList<PdfBookmark> bookmarks;
    for (const ContentsEntry& entry : book.Entries()) {
        // Only numbered chapters get the number prefix; the analytical index, chapter 0, keeps its
        // bare title.
        const QString title =
            entry.level == 1 && entry.chapter > 0
                ? QStringLiteral("%1 \u00b7 %2").arg(entry.chapter).arg(entry.text)
                : entry.text;
        bookmarks.append({entry.level, title, BodyPlace(book, entry)});
    }
    return bookmarks;
}

// Every line of the contents leads to its page. The contents begin on the sheet after the title.
QList<PdfLink> ContentsLinks(const ManualBook& book) {
    QList<PdfLink> links;
    for (const ContentsEntry& entry : book.Entries()) {
        const QRectF& area = entry.contentsArea;
        // The contents start on sheet 1 because the title page is sheet 0; the area is converted
        // from device dots to points.
        links.append({1 + entry.contentsPage,
                      QRectF(DeviceToPt(area.left()), DeviceToPt(area.top()),
                             DeviceToPt(area.width()), DeviceToPt(area.height())),
                      BodyPlace(book, entry)});
    }
    return links;
}

// Every page number of the index leads to the line where its term is.
QList<PdfLink> IndexLinks(const ManualBook& book) {
    QList<PdfLink> links;
    for (const IndexLink& link : book.IndexLinks()) {
        const QRectF& area = link.area;
        // The number's sheet and its target are both body pages offset by the front matter's
        // sheets, and the target is raised 4 mm like a title's.
        links.append({book.FirstBodySheet() + link.page,
                      QRectF(DeviceToPt(area.left()), DeviceToPt(area.top()),
                             DeviceToPt(area.width()), DeviceToPt(area.height())),
                      {book.FirstBodySheet() + link.target,
                       std::max<qreal>(0, DeviceToPt(link.top - MmToDevice(4)))}});
    }
    return links;
}
#endif

}  // namespace

bool WriteManual(const ManualSource& source, const TitlePage& titlePage, const QString& monoFamily,
                 const QString& outputPath, QString& error, const ManualOptions& options,
                 QStringList* warningsOut) {
    // The card's type is small enough for two pages, and still readable printed.
    constexpr qreal kCardTypeScale = 0.75;
    QStringList warnings;
    // QSaveFile writes to a temporary file: every early return below drops it and leaves any
    // existing file at outputPath as it was, and only commit replaces that file.
    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString());
        return false;
    }
    // Qt writes the pages; the bookmarks and links are added to them before the file is saved.
    QBuffer pages;
    pages.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pages);
    writer.setTitle(titlePage.subtitle.isEmpty()
                        ? titlePage.title
                        : titlePage.title + QStringLiteral(" - ") + titlePage.subtitle);
    writer.setCreator(QStringLiteral("tarvix-manual"));
    // The book sets the writer's page up and lays the documents out, so it is built before the
    // painter begins on the writer. A card gets no front matter and type at three quarters of the
    // normal size.
    const ManualBook book(source, monoFamily, writer,
                          {options.indexTerms, !options.card, options.card ? kCardTypeScale : 1});
    for (const QString& term : book.TermsNotFound()) {
        warnings.append(QStringLiteral("the index term \"%1\" is in no chapter").arg(term));
    }
    const QTextDocument& toc = book.Contents();
    const QTextDocument& body = book.Body();

    // The level-1 entries in body order, from which each page's running title is picked.
    QList<ContentsEntry> chapters;
    for (const ContentsEntry& entry : book.Entries()) {
        if (entry.level == 1) {
            chapters.append(entry);
        }
    }

    QPainter painter;
    if (!painter.begin(&writer)) {
        error = QStringLiteral("cannot start the PDF %1").arg(outputPath);
        return false;
    }
    // pageNumber counts the sheets drawn so far. The title page is sheet 1 but gets no footer, so
    // the first contents footer reads 2.
    int pageNumber = 0;
    if (book.HasFrontMatter()) {
        DrawTitlePage(painter, writer, titlePage);
        ++pageNumber;
        for (int page = 0; page < toc.pageCount(); ++page) {
            writer.newPage();
            DrawDocumentPage(painter, toc, page);
            DrawFooter(painter, writer, ++pageNumber);
        }
    }
    for (int page = 0; page < body.pageCount(); ++page) {
        // The writer already holds an open first page, so a new page is started only once
        // something has been drawn; a card's first body page uses that opening page.
        if (pageNumber > 0) {
            writer.newPage();
        }
        qsizetype chapter = -1;
        // The running chapter is the last one that opens at or before this page: with chapters
        // opening on body pages 0 and 4, page 5 takes the second and page 3 the first.
        while (chapter + 1 < chapters.size() && chapters[chapter + 1].bodyPage <= page) {
            ++chapter;
        }
        // No running title on the page that opens the chapter: its title is there already.
        if (chapter >= 0 && chapters[chapter].bodyPage != page) {
            const ContentsEntry& running = chapters[chapter];
            DrawHeader(painter, writer,
                       running.chapter > 0
                           ? QStringLiteral("%1  \u00b7  %2").arg(running.chapter).arg(running.text)
                           : running.text);
        }
        DrawDocumentPage(painter, body, page);
        DrawFooter(painter, writer, ++pageNumber);
    }
    if (!painter.end()) {
        error = QStringLiteral("cannot write %1").arg(outputPath);
        return false;
    }
#ifdef TARVIX_MANUAL_NAVIGATION
    // An empty result means AddNavigation failed and has already set error.
    const QByteArray pdf = AddNavigation(
        pages.data(), Bookmarks(book),
        (book.HasFrontMatter() ? ContentsLinks(book) : QList<PdfLink>()) + IndexLinks(book), error,
        options.details);
    if (pdf.isEmpty()) {
        return false;
    }
#else
    const QByteArray& pdf = pages.data();
#endif
    // Warnings are handed back only once the complete PDF is in memory.
    if (warningsOut) {
        *warningsOut = warnings;
    }
    // A short write or a failed commit leaves the previous file in place.
    if (file.write(pdf) != pdf.size() || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString());
        return false;
    }
    return true;
}

}  // namespace tarvix
