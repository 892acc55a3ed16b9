#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QTextDocument>

#include "tools/manual/manual_index.h"
#include "tools/manual/manual_source.h"

class QPdfWriter;

namespace tarvix {

// A chapter or section title: where it landed in the chapters, and where its line is in the
// contents. Pages count from 0 within their own document; lengths are the device's dots, from
// the top of the page.
struct ContentsEntry {
    int level;    // 1 chapter, 2 section
    int chapter;  // 0 for the analytical index, which has no number
    QString text;
    int bodyPage;
    qreal top;  // of the title, or of its chapter's label
    int contentsPage;
    QRectF contentsArea;  // the whole line, from the chapter's number to the page number
};

// The manual laid out on the A4 pages of a PDF writer, which it sets up: the chapters, each from
// a new page, and the contents listing them. The contents' page numbers count every sheet of the
// file, the title page included, so that they match the PDF viewer's. With index terms, the
// chapters end in an analytical index of the pages where the terms are found.
struct BookOptions {
    QList<IndexTerm> indexTerms;
    bool frontMatter = true;  // the title page and the contents; a card has neither
    qreal typeScale = 1;      // of every size of type
};

class ManualBook {
public:
    ManualBook(const ManualSource& source, const QString& monoFamily, QPdfWriter& writer,
               const BookOptions& options = {});

    const QTextDocument& Body() const { return m_body; }
    const QTextDocument& Contents() const { return m_contents; }
    const QList<ContentsEntry>& Entries() const { return m_entries; }
    // The sheet of the file, from 0, that shows the body's first page: the title page and the
    // contents come before it.
    int FirstBodySheet() const { return m_frontMatter ? 1 + m_contents.pageCount() : 0; }
    bool HasFrontMatter() const { return m_frontMatter; }
    // The index's page numbers, in the body's pages.
    const QList<IndexLink>& IndexLinks() const { return m_indexLinks; }
    // The terms the index lists with no page: the chapters never use them.
    const QStringList& TermsNotFound() const { return m_termsNotFound; }

private:
    void LayOutBody(const ManualSource& source, const QString& monoFamily, QPdfWriter& writer,
                    qreal typeScale);
    void LayOutContents(QPdfWriter& writer);
    void LayOutIndex(const QList<IndexTerm>& terms, const QList<QList<IndexPlace>>& places);

    QTextDocument m_body;
    QTextDocument m_contents;
    QList<ContentsEntry> m_entries;
    QList<IndexLink> m_indexLinks;
    QStringList m_termsNotFound;
    bool m_frontMatter = true;
};

}  // namespace tarvix
