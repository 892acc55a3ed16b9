#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPdfWriter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include "tools/manual/manual_book.h"
#include "tools/manual/manual_pages.h"
#include "tools/manual/manual_source.h"
#include "tools/manual/manual_tables.h"

using namespace tarvix;

namespace {

constexpr qreal kPageWidth = 450;

bool IsTitle(const QTextBlock& block) {
    return block.blockFormat().headingLevel() > 0;
}

QList<QTextTable*> Tables(const QTextDocument& doc) {
    QList<QTextTable*> tables;
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
            tables.append(table);
        }
    }
    return tables;
}

// Markdown laid out on small pages, every table under one header row as the manual has them.
void Load(QTextDocument& doc, const QString& markdown, qreal pageHeight) {
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    doc.setPageSize(QSizeF(kPageWidth, pageHeight));
    for (QTextTable* table : Tables(doc)) {
        QTextTableFormat format = table->format();
        format.setHeaderRowCount(1);
        format.setBorder(1);
        table->setFormat(format);
    }
}

QString Cell(const QTextTable* table, int row, int column) {
    QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
    cursor.setPosition(table->cellAt(row, column).lastCursorPosition().position(),
                       QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// The first cell of every row below the headers, through all the tables: what the reader reads.
QStringList BodyRows(const QTextDocument& doc) {
    QStringList rows;
    for (const QTextTable* table : Tables(doc)) {
        for (int row = table->format().headerRowCount(); row < table->rows(); ++row) {
            rows.append(Cell(table, row, 0));
        }
    }
    return rows;
}

QList<RowPages> CutRows(const QTextDocument& doc) {
    QList<RowPages> cut;
    for (const RowPages& row : TableRowPages(doc)) {
        if (row.first != row.last) {
            cut.append(row);
        }
    }
    return cut;
}

QString Describe(const QList<RowPages>& rows) {
    QStringList text;
    for (const RowPages& row : rows) {
        text.append(QStringLiteral("table %1 row %2 on pages %3-%4")
                        .arg(row.table)
                        .arg(row.row)
                        .arg(row.first)
                        .arg(row.last));
    }
    return text.join(QStringLiteral("; "));
}

// Lines of a table's cells that begin where no line may break, such as inside a word.
QStringList WordsBroken(const QTextDocument& doc, const QTextTable* table, int rows) {
    QStringList broken;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextBlock block = doc.findBlock(table->cellAt(row, column).firstPosition());
            doc.documentLayout()->blockBoundingRect(block);  // lays the block out
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, block.text());
            for (int line = 1; line < block.layout()->lineCount(); ++line) {
                breaks.setPosition(block.layout()->lineAt(line).textStart());
                if (!breaks.isAtBoundary()) {
                    broken.append(block.text());
                }
            }
        }
    }
    return broken;
}

// Rows of six, four and two lines in turn, so that wherever a page ends, some row is cut by it;
// the first is the tallest.
QString TableOfRows(int rows) {
    QString markdown = QStringLiteral("| nome | testo |\n|---|---|\n");
    for (int row = 0; row < rows; ++row) {
        QString text;
        for (int word = 0; word < 12 * (3 - row % 3); ++word) {
            text += QStringLiteral("parola ");
        }
        markdown += QStringLiteral("| riga%1 | %2 |\n").arg(row).arg(text);
    }
    return markdown;
}

QStringList RowNames(int rows) {
    QStringList names;
    for (int row = 0; row < rows; ++row) {
        names.append(QStringLiteral("riga%1").arg(row));
    }
    return names;
}

// Chapters written to a folder of their own, with the pictures they name, laid out as the build
// lays the manual out.
class Book {
public:
    Book(const QStringList& chapters, const QList<QPair<QString, QImage>>& pictures = {},
         const QList<IndexTerm>& terms = {}) {
        for (const auto& [name, image] : pictures) {
            image.save(m_dir.filePath(name));
        }
        for (qsizetype n = 0; n < chapters.size(); ++n) {
            const QString path = m_dir.filePath(QStringLiteral("capitolo%1.md").arg(n));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(chapters[n].toUtf8());
            file.close();
            QString error;
            if (!m_source.AddChapter(path, error)) {
                qFatal("%s", qPrintable(error));
            }
        }
        m_pdf.open(QIODevice::WriteOnly);
        m_book = std::make_unique<ManualBook>(m_source, QStringLiteral("DejaVu Sans Mono"),
                                              m_writer, BookOptions{terms});
    }

    const ManualBook& Manual() const { return *m_book; }
    const QTextDocument& Body() const { return m_book->Body(); }

    // The first block whose text starts so.
    QTextBlock Find(const QString& start) const {
        for (QTextBlock block = Body().begin(); block.isValid(); block = block.next()) {
            if (block.text().startsWith(start)) {
                return block;
            }
        }
        return {};
    }

private:
    QTemporaryDir m_dir;
    ManualSource m_source;
    QBuffer m_pdf;
    QPdfWriter m_writer{&m_pdf};
    std::unique_ptr<ManualBook> m_book;
};

QString Filler(int paragraphs) {
    QString text;
    for (int n = 0; n < paragraphs; ++n) {
        text += QStringLiteral(
                    "Un paragrafo di riempimento, che occupa una riga o poco più della "
                    "pagina, numero %1.\n\n")
                    .arg(n);
    }
    return text;
}

// The lines of the document's own frame (not of tables) on each page of a block cut by a page.
QList<int> LinesPerPage(const QTextDocument& doc, const QTextBlock& block) {
    QList<int> pages;
    const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
    int page = -1;
    for (int n = 0; n < block.layout()->lineCount(); ++n) {
        const int at =
            static_cast<int>((top + block.layout()->lineAt(n).y()) / doc.pageSize().height());
        if (at != page) {
            pages.append(0);
            page = at;
        }
        ++pages.last();
    }
    return pages;
}

bool IsCodeLine(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return block.isValid() &&
           (format.hasProperty(QTextFormat::BlockCodeFence) ||
            format.hasProperty(QTextFormat::BlockCodeLanguage) || format.nonBreakableLines());
}

// What the pagination must never do, wherever the chapters' text puts the ends of the pages: a
// title parted from what follows it, a paragraph with one line alone on a page, a sample of up to
// fifteen lines or a table of up to six rows split. One line for each, naming the page.
QStringList BreachesOfPagination(const QTextDocument& doc) {
    QStringList breaches;
    const auto breach = [&](const char* what, const QTextBlock& block) {
        breaches.append(QStringLiteral("%1 on page %2: %3")
                            .arg(QLatin1String(what))
                            .arg(PageOf(doc, block))
                            .arg(block.text().left(50)));
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (doc.frameAt(block.position()) != doc.rootFrame()) {
            continue;
        }
        if (IsTitle(block) && block.next().isValid() &&
            PageOf(doc, block) != PageOf(doc, block.next())) {
            breach("a title at the foot", block);
        }
        const QList<int> pages = LinesPerPage(doc, block);
        if (pages.size() == 2 && (pages.first() < 2 || pages.last() < 2)) {
            breach("a line alone", block);
        }
        if (IsCodeLine(block) && !IsCodeLine(block.previous())) {
            QTextBlock last = block;
            int lines = 1;
            while (IsCodeLine(last.next())) {
                last = last.next();
                ++lines;
            }
            if (lines <= 15 && PageOf(doc, block) != PageOf(doc, last)) {
                breach("a short sample split", block);
            }
        }
    }
    // Each table's rows: how many, the page of the first, the page of the last.
    QHash<int, int> rows;
    QHash<int, int> first;
    QHash<int, int> last;
    for (const RowPages& row : TableRowPages(doc)) {
        if (!rows.contains(row.table)) {
            first.insert(row.table, row.first);
        }
        last.insert(row.table, row.last);
        ++rows[row.table];
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        if (it.value() <= 7 && first[it.key()] != last[it.key()]) {
            breaches.append(QStringLiteral("a short table split on page %1").arg(first[it.key()]));
        }
    }
    return breaches;
}

}  // namespace

class ManualLayoutTests : public QObject {
    Q_OBJECT

private slots:
    void rowsStayOnOnePageInTheirOrder_data();
    void rowsStayOnOnePageInTheirOrder();
    void aRowTallerThanAPageStillBreaks();
    void noRowIsLeftAloneAtAPagesFoot_data();
    void noRowIsLeftAloneAtAPagesFoot();
    void titlesStayWithTheTableTheyIntroduce_data();
    void titlesStayWithTheTableTheyIntroduce();
    void columnsKeepWordsWhole_data();
    void columnsKeepWordsWhole();
    void aTableThatFitsKeepsItsWidths();
    void theManualsRowsStayOnOnePage();
    void aTallPictureFitsItsPageWithItsCaption_data();
    void aTallPictureFitsItsPageWithItsCaption();
    void longCodeLinesWrapWithinTheColumn();
    void aShortSampleIsNeverSplit_data();
    void aShortSampleIsNeverSplit();
    void aShortTableIsNeverSplit_data();
    void aShortTableIsNeverSplit();
    void paragraphsKeepTwoLinesOnEachSide_data();
    void paragraphsKeepTwoLinesOnEachSide();
    void proseGetsTypographicQuotesCodeKeepsItsOwn();
    void theManualFitsItsColumnAndItsFontsHaveEveryGlyph();
    void theIndexListsThePagesOfItsTermsInTheText();
};

void ManualLayoutTests::rowsStayOnOnePageInTheirOrder_data() {
    QTest::addColumn<qreal>("pageHeight");
    for (const qreal height : {150, 190, 240, 300, 350, 450}) {
        QTest::addRow("page %d", static_cast<int>(height)) << qreal(height);
    }
}

void ManualLayoutTests::rowsStayOnOnePageInTheirOrder() {
    QFETCH(qreal, pageHeight);
    QTextDocument doc;
    Load(doc, QStringLiteral("Una tabella:\n\n") + TableOfRows(30), pageHeight);
    QVERIFY2(!CutRows(doc).isEmpty(), "the rows should need moving");

    Paginate(doc, IsTitle);

    const QList<RowPages> cut = CutRows(doc);
    QVERIFY2(cut.isEmpty(), qPrintable(Describe(cut)));
    QCOMPARE(BodyRows(doc), RowNames(30));
    const QList<QTextTable*> tables = Tables(doc);
    QVERIFY(tables.size() > 1);
    for (const QTextTable* table : tables) {
        QCOMPARE(Cell(table, 0, 0), QStringLiteral("nome"));
        QCOMPARE(Cell(table, 0, 1), QStringLiteral("testo"));
    }
}

void ManualLayoutTests::aRowTallerThanAPageStillBreaks() {
    QString tall;
    for (int word = 0; word < 400; ++word) {
        tall += QStringLiteral("parola ");
    }
    QTextDocument doc;
    Load(doc,
         QStringLiteral("| nome | testo |\n|---|---|\n| riga0 | breve |\n| riga1 | %1 |\n"
                        "| riga2 | breve |\n| riga3 | breve |\n")
             .arg(tall),
         200);

    Paginate(doc, IsTitle);

    const QList<RowPages> cut = CutRows(doc);
    QCOMPARE(cut.size(), 1);
    QCOMPARE(cut[0].row, 1);  // first below the header of its own table
    QCOMPARE(BodyRows(doc), RowNames(4));
}

void ManualLayoutTests::noRowIsLeftAloneAtAPagesFoot_data() {
    QTest::addColumn<int>("pageHeight");
    for (int height = 150; height < 260; height += 3) {
        QTest::addRow("page %d", height) << height;
    }
}

// Wherever the page ends, the line that introduces a table, its header and its first two rows
// share a page: never one row alone at the foot under its header, never the line without them.
void ManualLayoutTests::noRowIsLeftAloneAtAPagesFoot() {
    QFETCH(int, pageHeight);
    QString markdown;
    for (int paragraph = 0; paragraph < 6; ++paragraph) {
        markdown += QStringLiteral("Un paragrafo di riempimento.\n\n");
    }
    markdown += QStringLiteral("Le istruzioni sono:\n\n| nome | testo |\n|---|---|\n");
    for (int row = 0; row < 12; ++row) {
        markdown += QStringLiteral("| riga%1 | breve |\n").arg(row);
    }
    QTextDocument doc;
    Load(doc, markdown, pageHeight);

    // As the manual keeps a line that ends in a colon with what it introduces.
    Paginate(doc, [](const QTextBlock& block) {
        return IsTitle(block) || block.text().endsWith(QLatin1Char(':'));
    });

    const QTextTable* table = Tables(doc).first();
    const int first = PageOf(doc, doc.findBlock(table->cellAt(1, 0).firstPosition()));
    QCOMPARE(PageOf(doc, doc.findBlock(table->cellAt(2, 0).firstPosition())), first);
    QCOMPARE(PageOf(doc, doc.findBlock(table->firstPosition()).previous()), first);
    QCOMPARE(BodyRows(doc), RowNames(12));
}

void ManualLayoutTests::titlesStayWithTheTableTheyIntroduce_data() {
    QTest::addColumn<int>("paragraphs");
    for (int paragraphs = 0; paragraphs < 24; paragraphs += 2) {
        QTest::addRow("%d paragraphs before", paragraphs) << paragraphs;
    }
}

// Whichever way the page ends, a section's two titles and its table's first row share a page.
void ManualLayoutTests::titlesStayWithTheTableTheyIntroduce() {
    QFETCH(int, paragraphs);
    QString markdown;
    for (int paragraph = 0; paragraph < paragraphs; ++paragraph) {
        markdown += QStringLiteral("Un paragrafo di riempimento.\n\n");
    }
    markdown += QStringLiteral("## Sezione\n\n### Parte\n\n") + TableOfRows(6);
    QTextDocument doc;
    Load(doc, markdown, 260);

    Paginate(doc, IsTitle);

    const QTextTable* table = Tables(doc).first();
    const QTextBlock row = doc.findBlock(table->cellAt(1, 0).firstPosition());
    const QTextBlock part = doc.findBlock(table->firstPosition()).previous();
    QVERIFY(IsTitle(part) && IsTitle(part.previous()));
    QCOMPARE(PageOf(doc, part.previous()), PageOf(doc, row));
    QCOMPARE(PageOf(doc, part), PageOf(doc, row));
    QVERIFY2(CutRows(doc).isEmpty(), qPrintable(Describe(CutRows(doc))));
}

void ManualLayoutTests::columnsKeepWordsWhole_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("wholeRows");  // rows, header first, whose words must stay whole
    // Seven columns of a processor's instruction table: crowded, but every word fits.
    QTest::addRow("words fit")
        << QStringLiteral(
               "| 41 | SUB Ra, Rb | RB := RB - RA | di s | 1 se RB < RA senza segno (prestito) | 1 "
               "se "
               "RA e RB hanno segni diversi e s ha lo stesso segno di RB | RB |\n")
        << 2;
    // Words too long for any share of the page: only the header's are kept whole.
    QTest::addRow("only the header's fit")
        << QStringLiteral("| 41 | %1 | %1 | %1 | %1 | %1 | RB |\n")
               .arg(QStringLiteral("precipitevolissimevolmente"))
        << 1;
}

void ManualLayoutTests::columnsKeepWordsWhole() {
    QFETCH(QString, body);
    QFETCH(int, wholeRows);
    QTextDocument doc;
    Load(doc,
         QStringLiteral("| codice | istruzione | effetto | zero negativo | riporto | overflow | "
                        "colora |\n|---|---|---|---|---|---|---|\n") +
             body,
         2000);
    QTextTable* table = Tables(doc).first();
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCursor header = table->cellAt(0, 0).firstCursorPosition();
    header.setPosition(table->cellAt(0, table->columns() - 1).lastPosition(),
                       QTextCursor::KeepAnchor);
    header.mergeCharFormat(bold);
    const qreal width = kPageWidth - 2 * doc.documentMargin();
    QVERIFY2(!WordsBroken(doc, table, 1).isEmpty(), "the header should be too crowded");

    FitColumns(table, width);

    QCOMPARE(WordsBroken(doc, table, wholeRows), QStringList());
    QVERIFY(doc.documentLayout()->frameBoundingRect(table).width() <= width + 1);
}

void ManualLayoutTests::aTableThatFitsKeepsItsWidths() {
    QTextDocument doc;
    Load(doc, QStringLiteral("| a | b |\n|---|---|\n| uno | due |\n"), 2000);
    QTextTable* table = Tables(doc).first();

    FitColumns(table, kPageWidth - 2 * doc.documentMargin());

    QVERIFY(table->format().columnWidthConstraints().isEmpty());
}

// The manual itself, laid out as the build lays it out: whatever its chapters now say, no row of
// a table, in the chapters or in the contents, is cut by the end of a page.
void ManualLayoutTests::theManualsRowsStayOnOnePage() {
    ManualSource source;
    for (const QString& chapter : QStringLiteral(TARVIX_MANUAL_CHAPTERS).split(u'|')) {
        QString error;
        QVERIFY2(source.AddChapter(chapter, error), qPrintable(error));
    }
    const int font = QFontDatabase::addApplicationFont(QStringLiteral(TARVIX_MANUAL_FONT));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    const ManualBook book(source, QFontDatabase::applicationFontFamilies(font).value(0), writer);

    for (const QTextDocument* doc : {&book.Body(), &book.Contents()}) {
        const QList<RowPages> cut = CutRows(*doc);
        QVERIFY2(cut.isEmpty(), qPrintable(Describe(cut)));
        for (const QTextTable* table : Tables(*doc)) {
            QCOMPARE(WordsBroken(*doc, table, table->format().headerRowCount()), QStringList());
        }
    }
}

void ManualLayoutTests::aTallPictureFitsItsPageWithItsCaption_data() {
    QTest::addColumn<int>("paragraphs");
    for (const int paragraphs : {0, 12, 30, 45}) {
        QTest::addRow("%d paragraphs before", paragraphs) << paragraphs;
    }
}

// A screenshot of a long message, much taller than wide: it would split over two pages at the
// column's width.
void ManualLayoutTests::aTallPictureFitsItsPageWithItsCaption() {
    QFETCH(int, paragraphs);
    QImage tall(444, 1032, QImage::Format_RGB32);
    tall.fill(Qt::darkRed);
    const Book book({QStringLiteral("# Figure\n\n") + Filler(paragraphs) +
                     QStringLiteral("![Venti errori in un messaggio lungo](alta.png)\n\nDopo.\n")},
                    {{QStringLiteral("alta.png"), tall}});

    QCOMPARE(PlacementFaults(book.Body()), QStringList());
    const QTextBlock caption = book.Find(QStringLiteral("Venti errori"));
    QVERIFY(caption.isValid());
    QCOMPARE(PageOf(book.Body(), caption.previous()), PageOf(book.Body(), caption));
}

void ManualLayoutTests::longCodeLinesWrapWithinTheColumn() {
    const QString command = QStringLiteral(
        "tarvix-grade SUITE.toml CONSEGNA... [-o CARTELLA] [-j N] "
        "[--csv-separator ';'] [--grades-csv FILE] [--public] [--verbose]");
    const QString csv = QStringLiteral("submission,points,max_points,grade") +
                        QStringLiteral(",eco fino al punto").repeated(12);
    const QString word = QStringLiteral("x").repeated(260);  // no space to break at
    const Book book(
        {QStringLiteral("# Codice\n\n```\n%1\n%2\n%3\nfine\n```\n").arg(command, csv, word)});

    QCOMPARE(PlacementFaults(book.Body()), QStringList());
    // Nothing cut: the lines read the same without the marks of their continuations.
    for (const QString& line : {command, csv, word}) {
        QString shown = book.Find(line.left(10)).text();
        QVERIFY2(shown.contains(QStringLiteral("\u2028\u21aa ")), qPrintable(line));
        shown.remove(QStringLiteral("\u2028\u21aa "));
        QCOMPARE(shown, line);
    }
}

void ManualLayoutTests::aShortSampleIsNeverSplit_data() {
    QTest::addColumn<int>("paragraphs");
    for (int paragraphs = 20; paragraphs < 40; paragraphs += 2) {
        QTest::addRow("%d paragraphs before", paragraphs) << paragraphs;
    }
}

// A command and its output, fifteen lines, wherever the page ends.
void ManualLayoutTests::aShortSampleIsNeverSplit() {
    QFETCH(int, paragraphs);
    QString sample = QStringLiteral("$ tarvix-run somma.exx\n");
    for (int line = 1; line < 15; ++line) {
        sample += QStringLiteral("uscita %1\n").arg(line);
    }
    const Book book(
        {QStringLiteral("# Esempio\n\n") + Filler(paragraphs) + "```\n" + sample + "```\n"});

    const int first = PageOf(book.Body(), book.Find(QStringLiteral("$ tarvix-run")));
    QCOMPARE(PageOf(book.Body(), book.Find(QStringLiteral("uscita 14"))), first);
}

void ManualLayoutTests::aShortTableIsNeverSplit_data() {
    QTest::addColumn<int>("pageHeight");
    for (int height = 150; height < 300; height += 7) {
        QTest::addRow("page %d", height) << height;
    }
}

void ManualLayoutTests::aShortTableIsNeverSplit() {
    QFETCH(int, pageHeight);
    QString markdown = Filler(3) + QStringLiteral("| nome | valore |\n|---|---|\n");
    for (int row = 0; row < 6; ++row) {
        markdown += QStringLiteral("| riga%1 | breve |\n").arg(row);
    }
    QTextDocument doc;
    Load(doc, markdown, pageHeight);

    Paginate(doc, IsTitle);

    const QTextTable* table = Tables(doc).first();
    QCOMPARE(table->rows(), 7);
    QCOMPARE(PageOf(doc, doc.findBlock(table->cellAt(6, 0).firstPosition())),
             PageOf(doc, doc.findBlock(table->firstPosition())));
}

void ManualLayoutTests::paragraphsKeepTwoLinesOnEachSide_data() {
    QTest::addColumn<int>("pageHeight");
    for (int height = 160; height < 260; height += 4) {
        QTest::addRow("page %d", height) << height;
    }
}

// Paragraphs of one to seven lines under titles: wherever the page ends, no title is left at its
// foot, no paragraph leaves one line alone on either side, and no word is lost.
void ManualLayoutTests::paragraphsKeepTwoLinesOnEachSide() {
    QFETCH(int, pageHeight);
    QString markdown;
    for (int lines = 1; lines <= 7; ++lines) {
        markdown += QStringLiteral("## Titolo %1\n\n").arg(lines) +
                    QStringLiteral("parola ").repeated(lines * 9 - 4) + QStringLiteral("\n\n");
    }
    QTextDocument doc;
    Load(doc, markdown, pageHeight);
    const QString words = doc.toPlainText().simplified();

    Paginate(doc, IsTitle);

    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (IsTitle(block)) {
            QCOMPARE(PageOf(doc, block), PageOf(doc, block.next()));
            continue;
        }
        const QList<int> pages = LinesPerPage(doc, block);
        if (pages.size() > 1) {
            QVERIFY2(pages.first() >= 2 && pages.last() >= 2,
                     qPrintable(QStringLiteral("%1 lines on each page").arg(pages.size())));
        }
    }
    QCOMPARE(doc.toPlainText().simplified(), words);
}

void ManualLayoutTests::proseGetsTypographicQuotesCodeKeepsItsOwn() {
    const Book book({QStringLiteral(
        "# L'editor\n\nL'istruzione \"MOV\" ('copia') scrive `LDIB 'A', R2` e \"basta\".\n\n"
        "Nel testo \"\" è un \" e ' è un apostrofo.\n\n"
        "```\nLDIB 'A', R2 ; \"A\"\n```\n")});

    QCOMPARE(book.Find(QStringLiteral("L\u2019editor")).blockFormat().headingLevel(), 1);
    QCOMPARE(book.Find(QStringLiteral("L\u2019istr")).text(),
             QStringLiteral("L\u2019istruzione \u201cMOV\u201d (\u2018copia\u2019) scrive "
                            "LDIB 'A', R2 e \u201cbasta\u201d."));
    QVERIFY(book.Find(QStringLiteral("LDIB 'A', R2 ; \"A\"")).isValid());
    // A quote that quotes nothing is the character itself.
    QVERIFY(book.Find(QStringLiteral("Nel testo \"\" \u00e8 un \" e ' \u00e8")).isValid());
}

// The manual itself, with its index: no line or table past the column, no picture over the
// running title or the page number, nothing parted that the pagination keeps together, and every
// character in a font of its fragment (a missing glyph
// prints as a box).
void ManualLayoutTests::theManualFitsItsColumnAndItsFontsHaveEveryGlyph() {
    ManualSource source;
    for (const QString& chapter : QStringLiteral(TARVIX_MANUAL_CHAPTERS).split(u'|')) {
        QString error;
        QVERIFY2(source.AddChapter(chapter, error), qPrintable(error));
    }
    const int font = QFontDatabase::addApplicationFont(QStringLiteral(TARVIX_MANUAL_FONT));
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    QList<IndexTerm> terms;
    QString error;
    QVERIFY2(ReadIndexTerms(QStringLiteral(TARVIX_MANUAL_INDEX), terms, error), qPrintable(error));
    const ManualBook book(source, QFontDatabase::applicationFontFamilies(font).value(0), writer,
                          BookOptions{terms});

    const QStringList faults = PlacementFaults(book.Body()) + BreachesOfPagination(book.Body());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    QHash<QString, QRawFont> fonts;
    QStringList missing;
    for (QTextBlock block = book.Body().begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QStringList families = fragment.charFormat().font().families();
            for (const QChar c : fragment.text()) {
                if (c.category() == QChar::Separator_Line ||
                    c == QChar::ObjectReplacementCharacter || c.isSurrogate()) {
                    continue;
                }
                const bool found =
                    std::any_of(families.begin(), families.end(), [&](const QString& family) {
                        if (!fonts.contains(family)) {
                            fonts.insert(family, QRawFont::fromFont(QFont(family)));
                        }
                        return fonts[family].familyName() == family &&
                               fonts[family].supportsCharacter(c);
                    });
                if (!found) {
                    missing.append(QStringLiteral("%1 (U+%2) in %3")
                                       .arg(c)
                                       .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                       .arg(families.join(u',')));
                }
            }
        }
    }
    missing.removeDuplicates();
    QCOMPARE(missing, QStringList());
}

// A term counts in titles and running text, in any of its forms, never in code; a term in
// capitals only so written; pages in a row make a range; every page number or range links to a
// page that has the term.
void ManualLayoutTests::theIndexListsThePagesOfItsTermsInTheText() {
    const QList<IndexTerm> terms = {{QStringLiteral("registro"), {QStringLiteral("registri")}},
                                    {QStringLiteral("PC"), {}},
                                    {QStringLiteral("riempimento"), {}},
                                    {QStringLiteral("assente"), {}}};
    const Book book({QStringLiteral("# Registri\n\n## Il registro PC\n\nTesto.\n\n") + Filler(60) +
                     QStringLiteral("Ancora i registri, e un pc.\n\n") + Filler(60) +
                     QStringLiteral("```\nregistro PC in codice\n```\n")},
                    {}, terms);
    const QTextDocument& body = book.Body();
    const int first = book.Manual().FirstBodySheet() + 1;
    const int again = PageOf(body, book.Find(QStringLiteral("Ancora")));
    QVERIFY(again > 0 && again < PageOf(body, book.Find(QStringLiteral("registro PC in"))));

    QCOMPARE(book.Manual().TermsNotFound(), QStringList{QStringLiteral("assente")});
    QCOMPARE(book.Find(QStringLiteral("registro  ")).text(),
             QStringLiteral("registro  %1, %2").arg(first).arg(first + again));
    QCOMPARE(book.Find(QStringLiteral("PC  ")).text(), QStringLiteral("PC  %1").arg(first));
    // On every page of the filler: one range, one link.
    QVERIFY(book.Find(QStringLiteral("riempimento  %1\u2013").arg(first)).isValid());
    const QList<IndexLink> links = book.Manual().IndexLinks();
    QCOMPARE(links.size(), 4);
    const int index = PageOf(body, book.Find(kIndexTitle));
    QList<int> targets;
    for (const IndexLink& link : links) {
        QCOMPARE(link.page, index);
        QVERIFY(link.area.width() > 0 && link.area.top() > 0);
        targets.append(link.target);
    }
    QCOMPARE(targets, (QList<int>{0, 0, again, 0}));
    QCOMPARE(book.Manual().Entries().last().text, kIndexTitle);
    QCOMPARE(book.Manual().Entries().last().bodyPage, index);
}

QTEST_MAIN(ManualLayoutTests)
#include "manual_layout_tests.moc"
