#include "tools/manual/manual_layout.h"

#include <QAbstractTextDocumentLayout>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>
#include <functional>

namespace tarvix {

namespace {

const QString kBodyFamily = QStringLiteral("DejaVu Sans");
const QColor kInk(0x1a, 0x3a, 0x70);  // the dark blue of the program's icon
const QColor kGrey(0x55, 0x55, 0x55);
const QColor kRule(0xa0, 0xa0, 0xa0);
const QColor kCodeBackground(0xf0, 0xf0, 0xf0);
const QColor kHeaderRowBackground(0xe2, 0xe8, 0xf2);

constexpr int kResolution = 300;  // dots per inch of the PDF device
constexpr qreal kBodyPt = 10;

// The text font, unshaped: the shaper would join fi, ff and fl into ligatures, which make
// "buffer" or "file" unfindable with a PDF viewer's search.
QFont DocumentFont(qreal pointSize = kBodyPt) {
    QFont font(kBodyFamily);
    font.setPointSizeF(pointSize);
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}
constexpr qreal kTablePt = 9;
constexpr qreal kCodePt = 8.5;

// Page geometry in millimetres.
constexpr qreal kSideMm = 20;
constexpr qreal kTopMm = 22;
constexpr qreal kBottomMm = 22;

qreal MmToDevice(qreal mm) {
    return mm / 25.4 * kResolution;
}

// Frame, table and picture lengths of a QTextDocument are pixels at 96 dpi, which the layout
// scales to its device.
qreal MmToLayout(qreal mm) {
    return mm / 25.4 * 96.0;
}

qreal PtToLayout(qreal pt) {
    return pt / 72.0 * 96.0;
}

struct Style {
    QString mono;
    qreal textWidthMm;  // the width of the text column
};

void MergeCharFormat(QTextDocument& doc, int from, int to, const QTextCharFormat& format) {
    QTextCursor cursor(&doc);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
}

void MergeBlockChars(const QTextBlock& block, const QTextCharFormat& format) {
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.mergeCharFormat(format);
}

void SetBlockFormat(const QTextBlock& block, const QTextBlockFormat& format) {
    QTextCursor(block).setBlockFormat(format);
}

bool IsCode(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(QTextFormat::BlockCodeFence) ||
           format.hasProperty(QTextFormat::BlockCodeLanguage) || format.nonBreakableLines();
}

bool IsPictureOnly(const QTextBlock& block) {
    return block.text() == QString(QChar::ObjectReplacementCharacter) &&
           block.begin().fragment().charFormat().isImageFormat();
}

bool IsChapterLabel(const QTextBlock& block, int number) {
    return block.text() == ManualSource::ChapterLabel(number) && block.next().isValid() &&
           block.next().blockFormat().headingLevel() == 1;
}

void StyleHeading(const QTextBlock& block, int level) {
    static const qreal kSizes[] = {20, 14, 11.5, 10.5, 10, 10};
    // The importer sizes headings by a size adjustment, which outweighs any point size: it has
    // to go, so each piece of the title gets its format replaced rather than merged.
    QList<QPair<QTextFragment, QTextCharFormat>> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextCharFormat chars = it.fragment().charFormat();
        chars.clearProperty(QTextFormat::FontSizeAdjustment);
        chars.setFontPointSize(kSizes[std::clamp(level, 1, 6) - 1]);
        chars.setFontWeight(QFont::Bold);
        chars.setForeground(kInk);
        pieces.append({it.fragment(), chars});
    }
    for (const auto& [fragment, chars] : pieces) {
        QTextCursor cursor(block);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        cursor.setCharFormat(chars);
    }
    QTextBlockFormat format = block.blockFormat();
    format.setTopMargin(PtToLayout(level == 1 ? 2 : level == 2 ? 16 : 10));
    format.setBottomMargin(PtToLayout(level == 1 ? 14 : 5));
    SetBlockFormat(block, format);
}

void StyleTable(QTextTable* table, const Style& style) {
    QTextTableFormat format = table->format();
    format.setBorder(0.5);
    format.setBorderBrush(kRule);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(false);
    format.setCellPadding(PtToLayout(2.5));
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    format.setTopMargin(PtToLayout(3));
    format.setBottomMargin(PtToLayout(8));
    table->setFormat(format);
    QTextCharFormat chars;
    chars.setFontPointSize(kTablePt);
    QTextCursor all = table->firstCursorPosition();
    all.setPosition(table->lastPosition(), QTextCursor::KeepAnchor);
    all.mergeCharFormat(chars);
    // The importer gives a cell's paragraph the margins of the block before the table (a code
    // block's, say), which would set that cell lower than its neighbours.
    QTextBlockFormat flush;
    flush.setTopMargin(0);
    flush.setBottomMargin(0);
    all.mergeBlockFormat(flush);
    for (int column = 0; column < table->columns(); ++column) {
        QTextTableCell cell = table->cellAt(0, column);
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        cellFormat.setBackground(kHeaderRowBackground);
        cell.setFormat(cellFormat);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCursor text = cell.firstCursorPosition();
        text.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        text.mergeCharFormat(bold);
    }
    Q_UNUSED(style);
}

void StyleTables(QTextFrame* frame, const Style& style) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            StyleTable(table, style);
        }
        StyleTables(child, style);
    }
}

// The Markdown importer's look, turned into the manual's: fonts, margins, code boxes, pictures
// that fit the page with their captions, chapter labels that open a new page.
void StyleBody(QTextDocument& doc, const ManualSource& source, const Style& style) {
    QHash<QString, QString> captions;
    for (const ManualImage& image : source.Images()) {
        captions.insert(image.name, image.caption);
    }
    struct Range {
        int from;
        int to;
        bool code;
    };
    QList<Range> fixedPitch;
    int chapter = 0;
    QString pendingCaption;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        const bool code = IsCode(block);
        if (level > 0) {
            StyleHeading(block, level);
        } else if (IsChapterLabel(block, chapter + 1)) {
            ++chapter;
            format.setPageBreakPolicy(chapter > 1 ? QTextFormat::PageBreak_AlwaysBefore
                                                  : QTextFormat::PageBreak_Auto);
            format.setBottomMargin(PtToLayout(4));
            SetBlockFormat(block, format);
            QTextCharFormat chars;
            chars.setFontPointSize(12);
            chars.setForeground(kGrey);
            chars.setFontCapitalization(QFont::SmallCaps);
            MergeBlockChars(block, chars);
        } else if (code) {
            const bool first = !IsCode(block.previous());
            const bool last = !IsCode(block.next());
            format.setBackground(kCodeBackground);
            format.setLeftMargin(MmToLayout(2));
            format.setTopMargin(first ? PtToLayout(2) : 0);
            format.setBottomMargin(last ? PtToLayout(8) : 0);
            format.setLineHeight(100, QTextBlockFormat::SingleHeight);
            SetBlockFormat(block, format);
        } else if (IsPictureOnly(block)) {
            format.setAlignment(Qt::AlignHCenter);
            format.setTopMargin(PtToLayout(6));
            format.setBottomMargin(PtToLayout(3));
            SetBlockFormat(block, format);
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            QTextImageFormat picture = cursor.charFormat().toImageFormat();
            const QString name = picture.name();
            for (const ManualImage& image : source.Images()) {
                if (image.name == name && !image.image.isNull()) {
                    const qreal width = MmToLayout(style.textWidthMm * 0.9);
                    picture.setWidth(width);
                    picture.setHeight(width * image.image.height() / image.image.width());
                    cursor.setCharFormat(picture);
                }
            }
            pendingCaption = captions.value(name);
            continue;
        } else if (!pendingCaption.isEmpty() && block.text() == pendingCaption) {
            format.setAlignment(Qt::AlignHCenter);
            format.setBottomMargin(PtToLayout(10));
            SetBlockFormat(block, format);
            QTextCharFormat chars;
            chars.setFontItalic(true);
            chars.setFontPointSize(9);
            chars.setForeground(kGrey);
            MergeBlockChars(block, chars);
        } else if (!block.textList() && !QTextCursor(block).currentTable()) {
            format.setBottomMargin(PtToLayout(6));
            SetBlockFormat(block, format);
        }
        pendingCaption.clear();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (code || fragment.charFormat().fontFixedPitch()) {
                fixedPitch.append(
                    {fragment.position(), fragment.position() + fragment.length(), code});
            }
        }
    }
    for (const Range& range : fixedPitch) {
        QTextCharFormat chars;
        chars.setFontFamilies({style.mono});
        chars.setFontFixedPitch(true);
        if (range.code) {
            chars.setFontPointSize(kCodePt);
        }
        MergeCharFormat(doc, range.from, range.to, chars);
    }
    StyleTables(doc.rootFrame(), style);
}

void SetPage(QTextDocument& doc, QPdfWriter& writer) {
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setPageSize(QSizeF(writer.width(), writer.height()));
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    root.setLeftMargin(MmToLayout(kSideMm));
    root.setRightMargin(MmToLayout(kSideMm));
    root.setTopMargin(MmToLayout(kTopMm));
    root.setBottomMargin(MmToLayout(kBottomMm));
    doc.rootFrame()->setFrameFormat(root);
}

qreal PageHeight(const QTextDocument& doc) {
    return doc.pageSize().height();
}

// The page, from 0, on which the block's first line stands.
int PageOf(const QTextDocument& doc, const QTextBlock& block) {
    qreal top = doc.documentLayout()->blockBoundingRect(block).top();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        top += layout->lineAt(0).y();
    }
    return static_cast<int>(std::floor(top / PageHeight(doc)));
}

bool IsAnyChapterLabel(const QTextBlock& block) {
    return block.next().isValid() && block.next().blockFormat().headingLevel() == 1 &&
           block.text().startsWith(QStringLiteral("Capitolo "));
}

bool KeepsWithNext(const QTextBlock& block) {
    if (!block.next().isValid()) {
        return false;
    }
    return block.blockFormat().headingLevel() > 0 || IsPictureOnly(block) ||
           IsAnyChapterLabel(block);
}

// A title at the foot of a page, or a picture parted from its caption, goes to the next page. The
// layout follows each change before the next block is measured, so one pass is enough.
void KeepTogether(QTextDocument& doc) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (!KeepsWithNext(block) || PageOf(doc, block) == PageOf(doc, block.next())) {
            continue;
        }
        // A title right after its chapter label moves with it.
        QTextBlock first = block;
        if (block.blockFormat().headingLevel() == 1 && block.previous().isValid() &&
            KeepsWithNext(block.previous())) {
            first = block.previous();
        }
        QTextBlockFormat format = first.blockFormat();
        if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
            continue;  // already at the top of a page: it cannot do better
        }
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        SetBlockFormat(first, format);
    }
}

struct TocEntry {
    int level;  // 1 chapter, 2 section
    int chapter;
    QString text;
    int bodyPage;  // from 0
};

QList<TocEntry> CollectEntries(const QTextDocument& doc) {
    QList<TocEntry> entries;
    int chapter = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level == 1) {
            ++chapter;
        }
        if (level == 1 || level == 2) {
            entries.append({level, chapter, block.text(), PageOf(doc, block)});
        }
    }
    return entries;
}

void BuildToc(QTextDocument& toc, const QList<TocEntry>& entries, int firstBodyPage) {
    toc.clear();
    QTextCursor cursor(&toc);
    QTextBlockFormat heading;
    heading.setHeadingLevel(1);
    cursor.setBlockFormat(heading);
    cursor.insertText(QStringLiteral("Indice"));
    StyleHeading(toc.begin(), 1);
    cursor.movePosition(QTextCursor::End);

    QTextTableFormat format;
    format.setBorder(0);
    format.setCellPadding(PtToLayout(1.5));
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 7),
                                      QTextLength(QTextLength::PercentageLength, 83),
                                      QTextLength(QTextLength::PercentageLength, 10)});
    QTextTable* table = cursor.insertTable(static_cast<int>(entries.size()), 3, format);
    for (int row = 0; row < entries.size(); ++row) {
        const TocEntry& entry = entries[row];
        QTextCharFormat chars;
        chars.setFontPointSize(entry.level == 1 ? 11 : kBodyPt);
        chars.setFontWeight(entry.level == 1 ? QFont::Bold : QFont::Normal);
        if (entry.level == 1) {
            chars.setForeground(kInk);
        }
        QTextBlockFormat left;
        left.setTopMargin(entry.level == 1 && row > 0 ? PtToLayout(7) : 0);
        left.setLeftMargin(entry.level == 1 ? 0 : MmToLayout(2));
        QTextBlockFormat right = left;
        right.setAlignment(Qt::AlignRight);
        QTextCursor number = table->cellAt(row, 0).firstCursorPosition();
        number.setBlockFormat(left);
        number.insertText(entry.level == 1 ? QString::number(entry.chapter) : QString(), chars);
        QTextCursor title = table->cellAt(row, 1).firstCursorPosition();
        title.setBlockFormat(left);
        title.insertText(entry.text, chars);
        QTextCursor page = table->cellAt(row, 2).firstCursorPosition();
        page.setBlockFormat(right);
        page.insertText(QString::number(firstBodyPage + entry.bodyPage), chars);
    }
}

void DrawDocumentPage(QPainter& painter, QTextDocument& doc, int page) {
    const QSizeF size = doc.pageSize();
    const QRectF view(0, page * size.height(), size.width(), size.height());
    painter.save();
    painter.translate(0, -view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    doc.documentLayout()->draw(&painter, context);
    painter.restore();
}

QRectF TextColumn(const QPdfWriter& writer) {
    return QRectF(MmToDevice(kSideMm), 0, writer.width() - 2 * MmToDevice(kSideMm),
                  writer.height());
}

void DrawFooter(QPainter& painter, const QPdfWriter& writer, int pageNumber) {
    painter.save();
    painter.setFont(DocumentFont(9));
    painter.setPen(kGrey);
    const QRectF column = TextColumn(writer);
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

}  // namespace

bool WriteManual(const ManualSource& source, const TitlePage& titlePage, const QString& monoFamily,
                 const QString& outputPath, QString& error) {
    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString());
        return false;
    }
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(kResolution);
    writer.setTitle(titlePage.title + QStringLiteral(" - ") + titlePage.subtitle);
    writer.setCreator(QStringLiteral("tarvix-manual"));
    const Style style{monoFamily, 210 - 2 * kSideMm};

    QTextDocument body;
    SetPage(body, writer);
    body.setDefaultFont(DocumentFont());
    body.setMarkdown(source.Markdown(), QTextDocument::MarkdownDialectGitHub);
    for (const ManualImage& image : source.Images()) {
        body.addResource(QTextDocument::ImageResource, QUrl(image.name), image.image);
    }
    // setMarkdown() starts the document afresh, margins included.
    SetPage(body, writer);
    StyleBody(body, source, style);
    // The formats changed under a layout already made; an incremental relayout has been seen to
    // leave some list items with no lines at all, so they would never be drawn.
    body.markContentsDirty(0, body.characterCount());
    KeepTogether(body);
    const QList<TocEntry> entries = CollectEntries(body);

    // The contents' own length decides where the chapters begin; page numbers count every
    // sheet of the file, so that they match the PDF viewer's.
    QTextDocument toc;
    toc.setDefaultFont(DocumentFont());
    int tocPages = 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        BuildToc(toc, entries, 2 + tocPages);
        SetPage(toc, writer);
        if (toc.pageCount() == tocPages) {
            break;
        }
        tocPages = toc.pageCount();
    }

    QList<TocEntry> chapters;
    for (const TocEntry& entry : entries) {
        if (entry.level == 1) {
            chapters.append(entry);
        }
    }

    QPainter painter;
    if (!painter.begin(&writer)) {
        error = QStringLiteral("cannot start the PDF %1").arg(outputPath);
        return false;
    }
    DrawTitlePage(painter, writer, titlePage);
    int pageNumber = 1;
    for (int page = 0; page < toc.pageCount(); ++page) {
        writer.newPage();
        DrawDocumentPage(painter, toc, page);
        DrawFooter(painter, writer, ++pageNumber);
    }
    for (int page = 0; page < body.pageCount(); ++page) {
        writer.newPage();
        qsizetype chapter = -1;
        while (chapter + 1 < chapters.size() && chapters[chapter + 1].bodyPage <= page) {
            ++chapter;
        }
        // No running title on the page that opens the chapter: its title is there already.
        if (chapter >= 0 && chapters[chapter].bodyPage != page) {
            DrawHeader(painter, writer,
                       QStringLiteral("%1  \u00b7  %2")
                           .arg(chapters[chapter].chapter)
                           .arg(chapters[chapter].text));
        }
        DrawDocumentPage(painter, body, page);
        DrawFooter(painter, writer, ++pageNumber);
    }
    if (!painter.end() || !file.commit()) {
        error = QStringLiteral("cannot write %1: %2").arg(outputPath, file.errorString());
        return false;
    }
    return true;
}

}  // namespace tarvix
