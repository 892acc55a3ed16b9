#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

namespace tarvix {

// A place in a PDF: a page, from 0, and a height on it in points from the top of the page.
struct PdfPlace {
    int page;
    qreal top;
};

// A bookmark of the viewer's sidebar. Level 1 is a chapter, 2 one of its sections: a bookmark
// nests under the last one of a lower level before it.
struct PdfBookmark {
    int level;
    QString title;
    PdfPlace place;
};

// An area of a page, in points from its top-left corner, that takes the reader to a place.
struct PdfLink {
    int page;
    QRectF area;
    PdfPlace target;
};

// What the file says about itself beyond Qt's title and creator; an empty field is left out.
struct PdfDetails {
    QString author;
    QString subject;
    QString language;  // BCP 47, such as it-IT: screen readers and hyphenation go by it
};

// Qt's PDF writer makes neither an outline nor links within the file, so they are added to the
// finished PDF, with the details. The viewer is asked to open the file with the bookmarks showing.
// Returns the new file; empty, with the reason in error, when the PDF cannot be read or a page does
// not exist.
QByteArray AddNavigation(const QByteArray& pdf, const QList<PdfBookmark>& bookmarks,
                         const QList<PdfLink>& links, QString& error,
                         const PdfDetails& details = {});

}  // namespace tarvix
