#pragma once

#include <QList>
#include <QStringList>
#include <functional>

class QTextBlock;
class QTextDocument;

namespace tarvix {

// The page, from 0, on which the block's first line stands.
int PageOf(const QTextDocument& doc, const QTextBlock& block);

// Where a table row landed: the pages, from 0, of its highest and its lowest line. Tables are
// counted from 0 in the order of the document.
struct RowPages {
    int table;
    int row;
    int first;
    int last;
};
QList<RowPages> TableRowPages(const QTextDocument& doc);

// What the layout placed where it must not be: a line of the document's own frame or a table
// that runs past the text column on the right, a picture that reaches into the top or bottom
// margin (where the running title and the page number are drawn). One line for each, naming the
// page (from 0) and the start of the text; empty when all is in place.
QStringList PlacementFaults(const QTextDocument& doc);

// Moves to the next page what must not be parted across two: a block for which keepsWithNext
// holds, from the block after it (a run of such blocks moves as one), and a table row from
// itself. A table whose first row would be cut starts on the next page, with the blocks that
// keep with it; one cut further down goes on in a table of its own on the next page, under a
// copy of its header; a table of up to six rows moves whole. A paragraph of the document's own
// frame keeps two lines on each side of a break (see KeepLinesTogether). What is taller than a
// page still breaks. The document must be laid out on pages (its page size set).
// Only what follows the position from is looked at: what comes before must be in place already.
void Paginate(QTextDocument& doc, const std::function<bool(const QTextBlock&)>& keepsWithNext,
              int from = 0);

}  // namespace tarvix
