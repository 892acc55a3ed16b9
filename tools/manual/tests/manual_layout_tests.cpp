#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontDatabase>
#include <QPdfWriter>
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

QTEST_MAIN(ManualLayoutTests)
#include "manual_layout_tests.moc"
