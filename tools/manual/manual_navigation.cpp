#include "tools/manual/manual_navigation.h"

#include <podofo/podofo.h>

#include <algorithm>

namespace tarvix {

namespace {

namespace pdf = PoDoFo;

pdf::PdfString Text(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return pdf::PdfString(reinterpret_cast<const pdf::pdf_utf8*>(utf8.constData()));
}

// The first page named that the document does not have, or -1.
int MissingPage(const QList<PdfBookmark>& bookmarks, const QList<PdfLink>& links, int pages) {
    QList<int> named;
    for (const PdfBookmark& bookmark : bookmarks) {
        named.append(bookmark.place.page);
    }
    for (const PdfLink& link : links) {
        named.append({link.page, link.target.page});
    }
    for (const int page : named) {
        if (page < 0 || page >= pages) {
            return page;
        }
    }
    return -1;
}

// PDF measures a page upwards from its bottom edge.
qreal FromBottom(const pdf::PdfPage& page, qreal fromTop) {
    const pdf::PdfRect box = page.GetPageSize();
    return box.GetBottom() + box.GetHeight() - fromTop;
}

pdf::PdfDestination Destination(pdf::PdfMemDocument& document, const PdfPlace& place) {
    const pdf::PdfPage* page = document.GetPage(place.page);
    // The place at the top of the window, at the reader's own zoom (0 keeps it).
    return pdf::PdfDestination(page, 0, FromBottom(*page, place.top), 0);
}

}  // namespace

QByteArray AddNavigation(const QByteArray& pdf, const QList<PdfBookmark>& bookmarks,
                         const QList<PdfLink>& links, QString& error) {
    // PoDoFo's debugging output (the file's trailer, as it reads it) is no concern of a build.
    pdf::PdfError::EnableDebug(false);
    try {
        pdf::PdfMemDocument document;
        document.LoadFromBuffer(pdf.constData(), static_cast<long>(pdf.size()));
        if (const int page = MissingPage(bookmarks, links, document.GetPageCount()); page != -1) {
            error = QStringLiteral("the PDF has no page %1 to link to").arg(page + 1);
            return {};
        }
        // open[n] is the last bookmark made at level n; the outline's root is level 0.
        QList<pdf::PdfOutlineItem*> open{document.GetOutlines()};
        for (const PdfBookmark& bookmark : bookmarks) {
            open.resize(std::clamp<qsizetype>(bookmark.level, 1, open.size()));
            open.append(open.last()->CreateChild(Text(bookmark.title),
                                                 Destination(document, bookmark.place)));
        }
        for (const PdfLink& link : links) {
            pdf::PdfPage* page = document.GetPage(link.page);
            const pdf::PdfRect area(page->GetPageSize().GetLeft() + link.area.left(),
                                    FromBottom(*page, link.area.bottom()), link.area.width(),
                                    link.area.height());
            pdf::PdfAnnotation* annotation = page->CreateAnnotation(pdf::ePdfAnnotation_Link, area);
            annotation->SetDestination(Destination(document, link.target));
            annotation->SetBorderStyle(0, 0, 0);  // a link, not a box drawn round the text
        }
        if (!bookmarks.isEmpty()) {
            document.SetPageMode(pdf::ePdfPageModeUseBookmarks);
        }
        pdf::PdfRefCountedBuffer buffer;
        pdf::PdfOutputDevice device(&buffer);
        document.Write(&device);
        return QByteArray(buffer.GetBuffer(), static_cast<qsizetype>(device.GetLength()));
    } catch (const pdf::PdfError& e) {
        const char* message = pdf::PdfError::ErrorMessage(e.GetError());
        error = QStringLiteral("cannot add the bookmarks and links: %1")
                    .arg(QString::fromUtf8(message ? message : e.what()));
        return {};
    }
}

}  // namespace tarvix
