#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

class QTextDocument;

namespace tarvix {

inline const QString kIndexTitle = QStringLiteral("Indice analitico");

// A term of the analytical index and the other forms it is found by ("registro | registri").
struct IndexTerm {
    QString term;
    QStringList aliases;
};

// Reads the terms list: one term a line, its aliases after it separated by "|"; blank lines and
// lines starting with "#" are skipped. False, with the reason in error, when the file cannot be
// read.
bool ReadIndexTerms(const QString& path, QList<IndexTerm>& terms, QString& error);

// Where a term is found: its page (from 0) and the top of its line on it, in the document's
// units; once a page, the first place, and whether it is in a title there.
struct IndexPlace {
    int page;
    qreal top;
    bool title;
};

// The pages of each term, in the order of terms, found in the titles and the running text of a
// document laid out on pages: never in a code block. A term is a whole word or words, in any
// case unless it is written in capitals (PC, ORG); the typographic apostrophe reads as the
// straight one. Where two terms could match at one place the longer wins ("buffer di ingresso",
// not "buffer").
QList<QList<IndexPlace>> FindIndexTerms(const QTextDocument& doc, const QList<IndexTerm>& terms);

// A page number of the index, and where it leads.
struct IndexLink {
    int page;     // of the index, from 0 in its document
    QRectF area;  // on that page, in the document's units from the page's top-left corner
    int target;   // page of the document
    qreal top;    // on the target page
};

// Appends the index at the end of the document, on a page of its own: its title (a chapter
// title, level 1), then the terms in alphabetical order under their initials, each with its
// pages, numbered as the reader sees them (firstPageNumber is the number of the document's first
// page), three or more in a row as one range; the pages where the term is in a title are in bold.
// The document must be laid out on pages; the index is paginated by the caller. Returns the index's
// first block's position.
int AppendIndex(QTextDocument& doc, const QList<IndexTerm>& terms,
                const QList<QList<IndexPlace>>& places, int firstPageNumber);

// The page numbers of the index, once the document is paginated, from the position start on.
QList<IndexLink> IndexLinks(const QTextDocument& doc, int start);

}  // namespace tarvix
