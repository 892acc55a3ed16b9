#include "tools/manual/manual_book.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "tools/manual/manual_pages.h"
#include "tools/manual/manual_style.h"
#include "tools/manual/manual_tables.h"

namespace tarvix {

using namespace manual;

namespace {

const QColor kCodeBackground(0xf0, 0xf0, 0xf0);
const QColor kHeaderRowBackground(0xe2, 0xe8, 0xf2);
constexpr qreal kTablePt = 9;
constexpr qreal kCodePt = 8.5;

struct Style {
    QString mono;
    qreal textWidthMm;  // the width of the text column
    qreal scale = 1;    // of every size of type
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

void StyleHeading(const QTextBlock& block, int level, qreal scale = 1) {
    static const qreal kSizes[] = {20, 14, 11.5, 10.5, 10, 10};
    // The importer sizes headings by a size adjustment, which outweighs any point size: it has
    // to go, so each piece of the title gets its format replaced rather than merged.
    QList<QPair<QTextFragment, QTextCharFormat>> pieces;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        QTextCharFormat chars = it.fragment().charFormat();
        chars.clearProperty(QTextFormat::FontSizeAdjustment);
        chars.setFontPointSize(kSizes[std::clamp(level, 1, 6) - 1] * scale);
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
    chars.setFontPointSize(kTablePt * style.scale);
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
    // Qt lays a fitted table out some 1.5 mm wider than the widths it is given add up to.
    FitColumns(table, MmToLayout(style.textWidthMm - 2));
}

// A picture fills most of the column, but a tall one (a long message, a dialog) no more than the
// page's height less the room for a caption of three lines, so that both share a page.
QSizeF PictureSize(const QSize& image, qreal textWidthMm) {
    constexpr qreal kCaptionRoomMm = 28;
    const qreal highest = MmToLayout(kPageHeightMm - kTopMm - kBottomMm - kCaptionRoomMm);
    qreal width = MmToLayout(textWidthMm * 0.9);
    qreal height = width * image.height() / image.width();
    if (height > highest) {
        width *= highest / height;
        height = highest;
    }
    return {width, height};
}

// Where a straight quote opens: at the start or after a space or an opening bracket.
bool OpensQuote(const QString& text, qsizetype at) {
    return at == 0 || text[at - 1].isSpace() ||
           QStringLiteral("([{\u00ab/-").contains(text[at - 1]);
}

// A quote that quotes nothing is the character itself ("" nel testo è un "): doubled, or with
// no word on either side.
bool StandsAlone(const QString& text, qsizetype at) {
    const auto blank = [&](qsizetype i) { return i < 0 || i >= text.size() || text[i].isSpace(); };
    const auto same = [&](qsizetype i) { return i >= 0 && i < text.size() && text[i] == text[at]; };
    return same(at - 1) || same(at + 1) || (blank(at - 1) && blank(at + 1));
}

// Straight quotes and apostrophes of the prose become typographic ones; code keeps its own. One
// character for one, so that no position in the document moves.
void CurlQuotes(QTextDocument& doc) {
    struct Quote {
        int position;
        QChar curled;
        QTextCharFormat chars;
    };
    QList<Quote> quotes;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (IsCode(block)) {
            continue;
        }
        const QString text = block.text();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            if (chars.fontFixedPitch() || chars.isImageFormat()) {
                continue;
            }
            const int from = fragment.position() - block.position();
            for (int at = from; at < from + fragment.length(); ++at) {
                const QChar c = text[at];
                if ((c == u'\'' || c == u'"') && !StandsAlone(text, at)) {
                    const bool opens = OpensQuote(text, at);
                    const QChar curled = c == u'"' ? (opens ? u'\u201c' : u'\u201d')
                                                   : (opens ? u'\u2018' : u'\u2019');
                    quotes.append({block.position() + at, curled, chars});
                }
            }
        }
    }
    QTextCursor cursor(&doc);
    for (const Quote& quote : quotes) {
        cursor.setPosition(quote.position);
        cursor.setPosition(quote.position + 1, QTextCursor::KeepAnchor);
        cursor.insertText(QString(quote.curled), quote.chars);
    }
}

// The code blocks in a row make one sample.
QList<QTextBlock> Sample(const QTextBlock& first) {
    QList<QTextBlock> lines;
    for (QTextBlock block = first; block.isValid() && IsCode(block); block = block.next()) {
        lines.append(block);
    }
    return lines;
}

// No line of code goes past the column: a sample with a long line is set smaller, down to a
// size still easy to read, and a line still too long goes on under a grey mark.
void FitCode(QTextDocument& doc, const Style& style) {
    const qreal smallest = 7 * style.scale;
    const qreal normal = kCodePt * style.scale;
    const QString kMark = QStringLiteral("\u21aa ");
    QPaintDevice* device = doc.documentLayout()->paintDevice();
    // The block's left margin and a little room for the rounding of the advances.
    const qreal column = MmToDevice(style.textWidthMm - 2 - 1);
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (!IsCode(block) || IsCode(block.previous())) {
            continue;
        }
        const QList<QTextBlock> lines = Sample(block);
        QFont font = block.charFormat().font();
        font.setFamilies({style.mono, kSymbolFamily});
        font.setPointSizeF(normal);
        qsizetype longest = 0;
        for (const QTextBlock& line : lines) {
            longest = std::max(longest, line.text().size());
        }
        const qreal advance = QFontMetricsF(font, device).horizontalAdvance(u'M');
        if (longest * advance > column) {
            const qreal size = std::max(smallest, normal * column / (longest * advance));
            font.setPointSizeF(std::floor(size * 4) / 4);
            QTextCharFormat smaller;
            smaller.setFontPointSize(font.pointSizeF());
            for (const QTextBlock& line : lines) {
                MergeBlockChars(line, smaller);
            }
        }
        const int columns =
            static_cast<int>(column / QFontMetricsF(font, device).horizontalAdvance(u'M'));
        QTextCharFormat markFormat;
        markFormat.setFontFamilies({style.mono, kSymbolFamily});
        markFormat.setFontFixedPitch(true);
        markFormat.setFontPointSize(font.pointSizeF());
        markFormat.setForeground(kGrey);
        for (const QTextBlock& line : lines) {
            // From the end, so that the positions still to break do not move.
            const QString text = line.text();
            QList<int> breaks;
            for (int start = 0, room = columns; text.size() - start > room; room = columns - 2) {
                int at = start + room;
                const int space = static_cast<int>(text.lastIndexOf(u' ', at - 1));
                if (space > start + room / 2) {
                    at = space + 1;
                }
                breaks.append(at);
                start = at;
            }
            for (auto it = breaks.crbegin(); it != breaks.crend(); ++it) {
                QTextCursor cursor(line);
                cursor.setPosition(line.position() + *it);
                const QTextCharFormat chars = cursor.charFormat();
                cursor.insertText(QString(QChar::LineSeparator), chars);
                cursor.insertText(kMark, markFormat);
            }
        }
        block = lines.last();
    }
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
            StyleHeading(block, level, style.scale);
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
                    const QSizeF size = PictureSize(image.image.size(), style.textWidthMm);
                    picture.setWidth(size.width());
                    picture.setHeight(size.height());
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
    CurlQuotes(doc);
    for (const Range& range : fixedPitch) {
        QTextCharFormat chars;
        chars.setFontFamilies({style.mono, kSymbolFamily});
        chars.setFontFixedPitch(true);
        if (range.code) {
            chars.setFontPointSize(kCodePt * style.scale);
        }
        MergeCharFormat(doc, range.from, range.to, chars);
    }
    FitCode(doc, style);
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

bool IsAnyChapterLabel(const QTextBlock& block) {
    return block.next().isValid() && block.next().blockFormat().headingLevel() == 1 &&
           block.text().startsWith(QStringLiteral("Capitolo "));
}

// A sample of up to kWholeSampleLines lines, a command with its output, is read whole: it never
// breaks. A longer one breaks with two lines at least on either side.
bool KeepsCodeWithNext(const QTextBlock& block) {
    constexpr int kWholeSampleLines = 15;
    int before = 0;
    for (QTextBlock line = block.previous(); IsCode(line); line = line.previous()) {
        ++before;
    }
    int after = 0;
    for (QTextBlock line = block.next(); IsCode(line); line = line.next()) {
        ++after;
    }
    return after > 0 && (before + after + 1 <= kWholeSampleLines || before == 0 || after == 1);
}

// A title is not left at the foot of a page, nor a picture parted from its caption, nor a line
// that introduces what follows ("Le istruzioni del gruppo sono:") parted from it.
bool KeepsWithNext(const QTextBlock& block) {
    if (IsCode(block)) {
        return KeepsCodeWithNext(block);
    }
    return block.blockFormat().headingLevel() > 0 || IsPictureOnly(block) ||
           IsAnyChapterLabel(block) || block.text().trimmed().endsWith(QLatin1Char(':'));
}

// Where the block's first line stands, from the top of the document.
qreal LineTop(const QTextDocument& doc, const QTextBlock& block) {
    qreal top = doc.documentLayout()->blockBoundingRect(block).top();
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        top += layout->lineAt(0).y();
    }
    return top;
}

QList<ContentsEntry> CollectEntries(const QTextDocument& doc) {
    const qreal pageHeight = doc.pageSize().height();
    QList<ContentsEntry> entries;
    int chapter = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level != 1 && level != 2) {
            continue;
        }
        const int page = PageOf(doc, block);
        // A chapter is reached at its label, the line above its title; one without a label (the
        // card's) has no number either.
        const QTextBlock label = block.previous();
        const bool numbered = level == 1 && IsAnyChapterLabel(label);
        if (numbered) {
            ++chapter;
        }
        const bool labelled = numbered && PageOf(doc, label) == page;
        const qreal top = LineTop(doc, labelled ? label : block) - page * pageHeight;
        entries.append(
            {level, level == 1 && !numbered ? 0 : chapter, block.text(), page, top, 0, {}});
    }
    return entries;
}

void BuildToc(QTextDocument& toc, const QList<ContentsEntry>& entries, int firstBodyPage) {
    toc.clear();
    QTextCursor cursor(&toc);
    cursor.beginEditBlock();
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
        const ContentsEntry& entry = entries[row];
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
        number.insertText(
            entry.level == 1 && entry.chapter > 0 ? QString::number(entry.chapter) : QString(),
            chars);
        QTextCursor title = table->cellAt(row, 1).firstCursorPosition();
        title.setBlockFormat(left);
        title.insertText(entry.text, chars);
        QTextCursor page = table->cellAt(row, 2).firstCursorPosition();
        page.setBlockFormat(right);
        page.insertText(QString::number(firstBodyPage + entry.bodyPage), chars);
    }
    cursor.endEditBlock();
}

// Where each entry's line landed in the contents: the rows of its table, or tables once a row
// has been moved to a new page, are the entries in order.
void PlaceEntries(const QTextDocument& toc, QList<ContentsEntry>& entries) {
    const qreal pageHeight = toc.pageSize().height();
    qsizetype entry = 0;
    for (QTextFrame* frame : toc.rootFrame()->childFrames()) {
        const auto* table = qobject_cast<const QTextTable*>(frame);
        for (int row = 0; table && row < table->rows() && entry < entries.size(); ++row) {
            QRectF area;
            for (int column = 0; column < table->columns(); ++column) {
                const QTextBlock cell = toc.findBlock(table->cellAt(row, column).firstPosition());
                area |= toc.documentLayout()->blockBoundingRect(cell);
            }
            const int page = static_cast<int>(std::floor(area.top() / pageHeight));
            entries[entry].contentsPage = page;
            entries[entry].contentsArea = area.translated(0, -page * pageHeight);
            ++entry;
        }
    }
}

}  // namespace

ManualBook::ManualBook(const ManualSource& source, const QString& monoFamily, QPdfWriter& writer,
                       const BookOptions& options)
    : m_frontMatter(options.frontMatter) {
    const QList<IndexTerm>& indexTerms = options.indexTerms;
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(kResolution);
    LayOutBody(source, monoFamily, writer, options.typeScale);
    QList<QList<IndexPlace>> places;
    if (!indexTerms.isEmpty()) {
        places = FindIndexTerms(m_body, indexTerms);
        // The index opens the page after the chapters; the contents list it there.
        m_entries.append({1, 0, kIndexTitle, m_body.pageCount(), MmToDevice(kTopMm), 0, {}});
    }
    if (m_frontMatter) {
        LayOutContents(writer);
    }
    if (!indexTerms.isEmpty()) {
        LayOutIndex(indexTerms, places);
    }
}

// Its page numbers are the reader's, which depend on the contents' length: it comes last.
void ManualBook::LayOutIndex(const QList<IndexTerm>& terms,
                             const QList<QList<IndexPlace>>& places) {
    for (qsizetype term = 0; term < terms.size(); ++term) {
        if (places[term].isEmpty()) {
            m_termsNotFound.append(terms[term].term);
        }
    }
    const int start = AppendIndex(m_body, terms, places, FirstBodySheet() + 1);
    QTextCursor edits(&m_body);
    edits.beginEditBlock();
    for (QTextBlock block = m_body.findBlock(start); block.isValid(); block = block.next()) {
        if (const int level = block.blockFormat().headingLevel(); level > 0) {
            StyleHeading(block, level);
        }
    }
    edits.endEditBlock();
    Paginate(m_body, KeepsWithNext, start);
    const QTextBlock title = m_body.findBlock(start);
    ContentsEntry& entry = m_entries.last();
    entry.bodyPage = PageOf(m_body, title);
    entry.top = LineTop(m_body, title) - entry.bodyPage * m_body.pageSize().height();
    m_indexLinks = tarvix::IndexLinks(m_body, start);
}

void ManualBook::LayOutBody(const ManualSource& source, const QString& monoFamily,
                            QPdfWriter& writer, qreal typeScale) {
    // A paged layout follows every change down to the end of the document, which made the
    // import and the styling most of the manual's build time: the pages come after the import
    // (which would reset their margins anyway), and the styling is one edit block, one change.
    m_body.setDefaultFont(DocumentFont(kBodyPt * typeScale));
    m_body.setMarkdown(source.Markdown(), QTextDocument::MarkdownDialectGitHub);
    for (const ManualImage& image : source.Images()) {
        m_body.addResource(QTextDocument::ImageResource, QUrl(image.name), image.image);
    }
    SetPage(m_body, writer);
    QTextCursor edits(&m_body);
    edits.beginEditBlock();
    StyleBody(m_body, source, {monoFamily, kPageWidthMm - 2 * kSideMm, typeScale});
    edits.endEditBlock();
    // The formats changed under a layout already made; an incremental relayout has been seen to
    // leave some list items with no lines at all, so they would never be drawn.
    m_body.markContentsDirty(0, m_body.characterCount());
    Paginate(m_body, KeepsWithNext);
    m_entries = CollectEntries(m_body);
}

// The contents' own length decides where the chapters begin, which the contents list.
void ManualBook::LayOutContents(QPdfWriter& writer) {
    m_contents.setDefaultFont(DocumentFont());
    int pages = 1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        BuildToc(m_contents, m_entries, 2 + pages);
        SetPage(m_contents, writer);
        Paginate(m_contents, KeepsWithNext);
        if (m_contents.pageCount() == pages) {
            break;
        }
        pages = m_contents.pageCount();
    }
    PlaceEntries(m_contents, m_entries);
}

}  // namespace tarvix
