/*
 * Adds bookmarks, internal links and document details to a PDF already written by Qt, by loading
 * it into PoDoFo, editing it and saving it back to bytes. The first block of small wrappers,
 * chosen by PoDoFo's minor version, holds the API differences, so the rest of the file calls one
 * set of helpers. AddNavigation checks every page it is asked about and builds the outline tree
 * from the bookmarks' levels. It places link annotations in PDF's bottom-up coordinates. Any
 * PoDoFo error becomes a message with an empty result.
 */
#include "tools/manual/manual_navigation.h"

#include <podofo/podofo.h>

#include <algorithm>
#include <memory>

namespace tarvix {

namespace {

namespace pdf = PoDoFo;

// PoDoFo 0.10 changed most of the calls used here (0.9 has known security faults, and
// distributions are moving on); the differences stay in this block.
#if PODOFO_VERSION_MINOR >= 10
using Destination = std::shared_ptr<pdf::PdfDestination>;

void QuietLog() {
    pdf::PdfCommon::SetMaxLoggingSeverity(pdf::PdfLogSeverity::Error);
}

void Load(pdf::PdfMemDocument& document, const QByteArray& bytes) {
    document.LoadFromBuffer(
        pdf::bufferview(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

int PageCount(pdf::PdfMemDocument& document) {
    return static_cast<int>(document.GetPages().GetCount());
}

pdf::PdfPage& Page(pdf::PdfMemDocument& document, int index) {
    return document.GetPages().GetPageAt(static_cast<unsigned>(index));
}

pdf::PdfRect PageBox(const pdf::PdfPage& page) {
    return page.GetRect();
}

Destination At(pdf::PdfMemDocument&, pdf::PdfPage& page, double top) {
    return std::make_shared<pdf::PdfDestination>(page, 0.0, top, 0.0);
}

pdf::PdfOutlineItem* OutlineRoot(pdf::PdfMemDocument& document) {
    return &document.GetOrCreateOutlines();
}

void AddLink(pdf::PdfPage& page, const pdf::PdfRect& area, const Destination& target) {
    auto& link = page.GetAnnotations().CreateAnnot<pdf::PdfAnnotationLink>(area);
    link.SetDestination(target);
    link.SetBorderStyle(0, 0, 0);  // a link, not a box drawn round the text
}

void ShowBookmarks(pdf::PdfMemDocument& document) {
    document.GetCatalog().SetPageMode(pdf::PdfPageMode::UseBookmarks);
}

QByteArray Save(pdf::PdfMemDocument& document) {
    pdf::charbuff bytes;
    pdf::BufferStreamDevice device(bytes);
    document.Save(device);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString Why(const pdf::PdfError& e) {
    return QString::fromUtf8(e.what());
}

// Declared ahead of its definition because SetDetails, just below, uses it.
pdf::PdfString Text(const QString& text);

void SetDetails(pdf::PdfMemDocument& document, const PdfDetails& details) {
    if (!details.author.isEmpty()) {
        document.GetMetadata().SetAuthor(Text(details.author));
    }
    if (!details.subject.isEmpty()) {
        document.GetMetadata().SetSubject(Text(details.subject));
    }
    if (!details.language.isEmpty()) {
        // The language goes into the catalog's Lang key. Empty fields are left out of the file
        // altogether.
        document.GetCatalog().GetDictionary().AddKey(pdf::PdfName("Lang"), Text(details.language));
    }
}

pdf::PdfString Text(const QString& text) {
    // toStdString yields the text's UTF-8 bytes.
    return pdf::PdfString(text.toStdString());
}
#else
using Destination = pdf::PdfDestination;

void QuietLog() {
    pdf::PdfError::EnableDebug(false);
}

void Load(pdf::PdfMemDocument& document, const QByteArray& bytes) {
    document.LoadFromBuffer(bytes.constData(), static_cast<long>(bytes.size()));
}

int PageCount(pdf::PdfMemDocument& document) {
    return document.GetPageCount();
}

pdf::PdfPage& Page(pdf::PdfMemDocument& document, int index) {
    return *document.GetPage(index);
}

pdf::PdfRect PageBox(const pdf::PdfPage& page) {
    return page.GetPageSize();
}

Destination At(pdf::PdfMemDocument&, pdf::PdfPage& page, double top) {
    return pdf::PdfDestination(&page, 0, top, 0);
}

pdf::PdfOutlineItem* OutlineRoot(pdf::PdfMemDocument& document) {
    return document.GetOutlines();
}

void AddLink(pdf::PdfPage& page, const pdf::PdfRect& area, const Destination& target) {
    pdf::PdfAnnotation* link = page.CreateAnnotation(pdf::ePdfAnnotation_Link, area);
    link->SetDestination(target);
    link->SetBorderStyle(0, 0, 0);  // a link, not a box drawn round the text
}

void ShowBookmarks(pdf::PdfMemDocument& document) {
    document.SetPageMode(pdf::ePdfPageModeUseBookmarks);
}

QByteArray Save(pdf::PdfMemDocument& document) {
    pdf::PdfRefCountedBuffer buffer;
    pdf::PdfOutputDevice device(&buffer);
    document.Write(&device);
    // The copy is bounded by the number of bytes the device wrote.
    return QByteArray(buffer.GetBuffer(), static_cast<qsizetype>(device.GetLength()));
}

QString Why(const pdf::PdfError& e) {
    const char* message = pdf::PdfError::ErrorMessage(e.GetError());
    // When ErrorMessage gives null for a code, the exception's own text is used instead.
    return QString::fromUtf8(message ? message : e.what());
}

pdf::PdfString Text(const QString& text);

void SetDetails(pdf::PdfMemDocument& document, const PdfDetails& details) {
    if (!details.author.isEmpty()) {
        document.GetInfo()->SetAuthor(Text(details.author));
    }
    if (!details.subject.isEmpty()) {
        document.GetInfo()->SetSubject(Text(details.subject));
    }
    if (!details.language.isEmpty()) {
        // Written into the catalog as 0.10 does: 0.9's SetLanguage leaks the value it makes.
        document.GetCatalog()->GetDictionary().AddKey(
            pdf::PdfName("Lang"), pdf::PdfString(details.language.toStdString()));
    }
}

pdf::PdfString Text(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return pdf::PdfString(reinterpret_cast<const pdf::pdf_utf8*>(utf8.constData()));
}
#endif

// The first page named that the document does not have, or -1.
int MissingPage(const QList<PdfBookmark>& bookmarks, const QList<PdfLink>& links, int pages) {
    // Bookmarks contribute their target pages, and links contribute both the page they sit on and
    // their target. The pages are checked in that order, and the first one out of range is
    // reported.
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
    const pdf::PdfRect box = PageBox(page);
    // Example: a box with bottom 0 and height 842 points puts a place 100 from the top at 742.
    return box.GetBottom() + box.GetHeight() - fromTop;
}

// The place at the top of the window, at the reader's own zoom (0 keeps it).
Destination To(pdf::PdfMemDocument& document, const PdfPlace& place) {
    pdf::PdfPage& page = Page(document, place.page);
    return At(document, page, FromBottom(page, place.top));
}

}  // namespace

QByteArray AddNavigation(const QByteArray& pdf, const QList<PdfBookmark>& bookmarks,
                         const QList<PdfLink>& links, QString& error, const PdfDetails& details) {
    // PoDoFo's debugging output (the file's trailer, as it reads it) is no concern of a build.
    QuietLog();
    try {
        pdf::PdfMemDocument document;
        Load(document, pdf);
        // All pages are checked before any edit is made; the message counts pages from 1, as a
        // viewer does.
        if (const int page = MissingPage(bookmarks, links, PageCount(document)); page != -1) {
            error = QStringLiteral("the PDF has no page %1 to link to").arg(page + 1);
            return {};
        }
        // open[n] is the last bookmark made at level n; the outline's root is level 0.
        QList<pdf::PdfOutlineItem*> open{OutlineRoot(document)};
        for (const PdfBookmark& bookmark : bookmarks) {
            // Trimming open to the bookmark's level leaves its parent last. Levels 1, 2, 2, 1 hang
            // both sections under the first chapter and the second chapter under the root. A level
            // deeper than the open chain is clamped, so a jump from 1 to 3 nests under the level-1
            // item, and a level below 1 goes under the root.
            open.resize(std::clamp<qsizetype>(bookmark.level, 1, open.size()));
            open.append(
                open.last()->CreateChild(Text(bookmark.title), To(document, bookmark.place)));
        }
        for (const PdfLink& link : links) {
            pdf::PdfPage& page = Page(document, link.page);
            // A PDF rectangle is given by its lower-left corner, so the link's bottom edge is
            // converted from the top, and its left is offset by the page box's left.
            const pdf::PdfRect area(PageBox(page).GetLeft() + link.area.left(),
                                    FromBottom(page, link.area.bottom()), link.area.width(),
                                    link.area.height());
            AddLink(page, area, To(document, link.target));
        }
        // The viewer opens with the outline panel only when there is an outline to show.
        if (!bookmarks.isEmpty()) {
            ShowBookmarks(document);
        }
        SetDetails(document, details);
        return Save(document);
    } catch (const pdf::PdfError& e) {
        error = QStringLiteral("cannot add the bookmarks and links: %1").arg(Why(e));
        return {};
    }
}

}  // namespace tarvix
