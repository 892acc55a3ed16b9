/*
 * Checks AddNavigation, which takes a PDF's bytes plus lists of bookmarks and links and returns
 * new bytes, or empty bytes with a message in its error argument. Pages builds the input with Qt's
 * PDF writer, Read parses the result with PoDoFo, and Outline flattens the bookmark tree into one
 * string so a whole tree is compared in a single QCOMPARE. The cases show that places are given as
 * a zero-based page index and a distance down from the page's top. The output holds them as a
 * one-based page number and a PDF top measured up from the bottom.
 */
#include <podofo/podofo.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <memory>

#include "tools/manual/manual_navigation.h"

using namespace tarvix;
namespace pdf = PoDoFo;

namespace {

// A PDF of A4 pages with a word on each, as Qt writes it.
QByteArray Pages(int count) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int page = 0; page < count; ++page) {
        if (page > 0) {
            // A new page is opened only between pages, since the writer already stands on the
            // first one; calling it before the first word would add a blank page.
            writer.newPage();
        }
        painter.drawText(100, 100, QStringLiteral("pagina %1").arg(page + 1));
    }
    // Ending the painter finishes the PDF, so the buffer holds a complete file only after this
    // call.
    painter.end();
    return buffer.data();
}

struct Read {
    pdf::PdfMemDocument document;
    explicit Read(const QByteArray& bytes) {
        // LoadFromBuffer takes a long length, hence the cast from the byte array's size.
        document.LoadFromBuffer(bytes.constData(), static_cast<long>(bytes.size()));
    }
    // Every page comes from the same writer with the same page size, so the tests use page 0's
    // height for targets on any page.
    qreal Height(int page) { return document.GetPage(page)->GetPageSize().GetHeight(); }
};

QString Title(const pdf::PdfOutlineItem* item) {
    return QString::fromStdString(item->GetTitle().GetStringUtf8());
}

// An outline as text, "title>page@top", children in brackets, to compare a whole tree at once.
QString Outline(pdf::PdfMemDocument& document, pdf::PdfOutlineItem* first) {
    QStringList items;
    for (pdf::PdfOutlineItem* item = first; item; item = item->Next()) {
        // The unique_ptr takes the returned destination and deletes it at the end of each pass
        // through the siblings.
        const std::unique_ptr<pdf::PdfDestination> place(item->GetDestination(&document));
        QString text = QStringLiteral("%1>%2@%3")
                           .arg(Title(item))
                           .arg(place->GetPage(&document)->GetPageNumber())
                           .arg(place->GetTop());
        // Children are written recursively inside brackets and siblings are joined by spaces, e.g.
        // "A>1@800[B>2@700] C>3@800".
        if (item->First()) {
            text += QStringLiteral("[%1]").arg(Outline(document, item->First()));
        }
        items.append(text);
    }
    return items.join(u' ');
}

}  // namespace

class ManualNavigationTests : public QObject {
    Q_OBJECT

private slots:
    void bookmarksNestByLevel();
    void linksLeadToTheirPlaces();
    void aMissingPageIsAnError();
};

void ManualNavigationTests::bookmarksNestByLevel() {
    QString error;
    const QByteArray bytes = AddNavigation(Pages(3),
                                           {{1, QStringLiteral("1 · Primo"), {1, 0}},
                                            {2, QStringLiteral("1. Perché"), {1, 100}},
                                            {2, QStringLiteral("2. Come"), {2, 50}},
                                            {1, QStringLiteral("2 · Secondo"), {2, 400}},
                                            {3, QStringLiteral("Più in fondo"), {2, 500}},
                                            {1, QStringLiteral("3 · Terzo"), {0, 0}}},
                                           {}, error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));

    Read read(bytes);
    const int top = static_cast<int>(read.Height(0));
    // Each entry nests under the nearest earlier entry of a lower level, so the level-3 entry sits
    // directly under "2 · Secondo" with no level 2 between. A place {1, 100} becomes page 2 at top
    // - 100, and {0, 0} becomes page 1 at the very top.
    QCOMPARE(Outline(read.document, read.document.GetOutlines(false)->First()),
             QStringLiteral("1 · Primo>2@%1[1. Perché>2@%2 2. Come>3@%3] "
                            "2 · Secondo>3@%4[Più in fondo>3@%5] 3 · Terzo>1@%1")
                 .arg(top)
                 .arg(top - 100)
                 .arg(top - 50)
                 .arg(top - 400)
                 .arg(top - 500));
    // Page mode UseBookmarks makes a viewer open with the bookmarks panel shown.
    QCOMPARE(read.document.GetPageMode(), pdf::ePdfPageModeUseBookmarks);
}

void ManualNavigationTests::linksLeadToTheirPlaces() {
    QString error;
    const QByteArray bytes = AddNavigation(
        Pages(3), {},
        {{0, QRectF(50, 80, 300, 14), {2, 120}}, {0, QRectF(50, 100, 300, 14), {1, 0}}}, error);
    QVERIFY2(!bytes.isEmpty(), qPrintable(error));

    Read read(bytes);
    pdf::PdfPage* page = read.document.GetPage(0);
    QCOMPARE(page->GetNumAnnots(), 2);
    const qreal height = read.Height(0);
    // Rectangles are given from the page's top, so the PDF bottom is height - (y + h): 80 + 14
    // gives height - 94 and 100 + 14 gives height - 114. The target {1, 0} is page 2 at its very
    // top.
    const struct {
        qreal bottom;
        int target;
        qreal top;
    } expected[] = {{height - 94, 3, height - 120}, {height - 114, 2, height}};
    for (int link = 0; link < 2; ++link) {
        // Annotations are read back in the order the links were given.
        pdf::PdfAnnotation* annotation = page->GetAnnotation(link);
        QCOMPARE(annotation->GetType(), pdf::ePdfAnnotation_Link);
        const pdf::PdfRect area = annotation->GetRect();
        QCOMPARE(area.GetLeft(), 50.0);
        QCOMPARE(area.GetBottom(), expected[link].bottom);
        QCOMPARE(area.GetWidth(), 300.0);
        QCOMPARE(area.GetHeight(), 14.0);
        pdf::PdfDestination target = annotation->GetDestination(&read.document);
        QCOMPARE(target.GetPage(&read.document)->GetPageNumber(), expected[link].target);
        QCOMPARE(target.GetTop(), expected[link].top);
    }
}

void ManualNavigationTests::aMissingPageIsAnError() {
    QString error;
    // Pages(2) has pages 0 and 1, so index 2 is out of range, and the message names it one-based
    // as page 3.
    QVERIFY(AddNavigation(Pages(2), {}, {{0, QRectF(0, 0, 10, 10), {2, 0}}}, error).isEmpty());
    QCOMPARE(error, QStringLiteral("the PDF has no page 3 to link to"));
    // The same error string is reused; this call overwrites the earlier message.
    QVERIFY(AddNavigation(QByteArray("non un PDF"), {}, {}, error).isEmpty());
    QVERIFY(error.startsWith(QStringLiteral("cannot add the bookmarks and links")));
}

QTEST_MAIN(ManualNavigationTests)
#include "manual_navigation_tests.moc"
