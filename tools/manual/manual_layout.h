#pragma once

#include <QImage>
#include <QString>

#include "tools/manual/manual_index.h"
#include "tools/manual/manual_navigation.h"
#include "tools/manual/manual_source.h"

namespace tarvix {

struct TitlePage {
    QString title;
    QString subtitle;
    QString edition;  // a small line at the bottom, such as the version
    QImage logo;      // optional
};

// Lays the manual out on A4 pages and writes it as a PDF: a title page, the table of contents
// with the page of every chapter and section, then the chapters, each from a new page, with the
// chapter's title above and the page number below every page. Every line of the contents links
// to its page, and the chapters and their sections are the PDF's bookmarks. The file is replaced
// only when the whole PDF has been written. The details go into the file where PoDoFo is there
// to add them. With index terms the manual ends in an analytical index, whose page numbers link
// to their pages; a term found nowhere is one of the warnings. False, with the reason in error,
// when it cannot be written.
struct ManualOptions {
    PdfDetails details;
    QList<IndexTerm> indexTerms;
    // A reference card: the chapters alone, in smaller type, with neither title page nor
    // contents.
    bool card = false;
};

bool WriteManual(const ManualSource& source, const TitlePage& titlePage, const QString& monoFamily,
                 const QString& outputPath, QString& error, const ManualOptions& options = {},
                 QStringList* warnings = nullptr);

}  // namespace tarvix
