#pragma once

#include <QtGlobal>

class QTextTable;

namespace tarvix {

// Gives a table too wide for the page column widths that break no word: each column gets at
// least its longest word, and what is left goes to the columns whose text still wraps. Where even
// the words do not fit, the header's words still stay whole. A table that fits as it is keeps
// the widths Qt gives it. The words are measured as the document lays them out, on its paint
// device if it has one; width is the text column's, in the document's 96-dpi units.
void FitColumns(QTextTable* table, qreal width);

// Moves the rows from row on into a table of their own, just after this one, under a copy of
// the header rows; the new table starts a page. Returns it. Its columns match when their widths
// are fixed, as FitColumns fixes them for any table whose cells wrap: only such a table can have
// a row cut by the end of a page. Cells spanning rows are not expected.
QTextTable* SplitTable(QTextTable* table, int row);

}  // namespace tarvix
