/*
 * Finds index terms in a paginated QTextDocument and builds the analytical index from them.
 * ReadIndexTerms turns the terms file into IndexTerm records. FindIndexTerms scans the laid-out
 * blocks with one regular expression and records one IndexPlace per page a term appears on.
 * AppendIndex writes the sorted entries at the end of the same document and tags each page
 * number's characters with its target. After the caller paginates the document again, IndexLinks
 * reads those tags back and measures where each number landed, so the index has to be appended
 * before the links are collected.
 */
#include "tools/manual/manual_index.h"

#include <QAbstractTextDocumentLayout>
#include <QCollator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "tools/manual/manual_style.h"

namespace tarvix {

using namespace manual;

namespace {

// The page and place a number of the index leads to, kept in its characters' format so that
// they survive the pagination's edits.
constexpr int kTargetPage = QTextFormat::UserProperty + 1;
constexpr int kTargetTop = QTextFormat::UserProperty + 2;

// A block counts as code when it carries a code fence or a code language property, or forbids line
// breaks; terms inside such blocks are not indexed.
bool IsCodeBlock(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    return format.hasProperty(QTextFormat::BlockCodeFence) ||
           format.hasProperty(QTextFormat::BlockCodeLanguage) || format.nonBreakableLines();
}

// PC, SP, ORG: a capital word is a name, and "pc" in running text is not it.
bool IsCapitals(const QString& form) {
    // True only when the form has at least one cased letter and no lower-case one: "ORG"
    // qualifies, while "Org" does not, and neither does "123", whose digits are the same in both
    // cases.
    return form == form.toUpper() && form != form.toLower();
}

QString Folded(QString text) {
    // The typographic apostrophe becomes the straight one before lowering, so "l’indirizzo" in the
    // text and "l'indirizzo" in the terms file fold alike; the replacement swaps one character for
    // one.
    text.replace(u'\u2019', u'\'');
    return text.toLower();
}

// The letter a term is listed under: its first, without accent.
QString Initial(const QString& term) {
    // Decomposition splits an accented first letter into its base and its mark, so "è" yields "e"
    // and the term is listed under E.
    const QString base = term.left(1).normalized(QString::NormalizationForm_D);
    return base.left(1).toUpper();
}

}  // namespace

// Each kept line becomes one term: its first non-empty field, simplified, is the term and the rest
// are aliases, so "a | | b" gives term "a" with alias "b". Terms are appended to whatever the list
// already holds.
bool ReadIndexTerms(const QString& path, QList<IndexTerm>& terms, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = QStringLiteral("cannot read the index terms %1: %2").arg(path, file.errorString());
        return false;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) {
            continue;
        }
        QStringList forms;
        for (const QString& form : trimmed.split(u'|')) {
            if (!form.trimmed().isEmpty()) {
                forms.append(form.simplified());
            }
        }
        if (!forms.isEmpty()) {
            terms.append({forms.takeFirst(), forms});
        }
    }
    return true;
}

QList<QList<IndexPlace>> FindIndexTerms(const QTextDocument& doc, const QList<IndexTerm>& terms) {
    // One list per term, in the terms' order, so a term never found keeps an empty list.
    QList<QList<IndexPlace>> places(terms.size());
    // One expression for all the forms, the longest first, and the form found says the term.
    // A form in capitals is told by its case (BYTE the directive, byte the word), any other by
    // its folded one.
    QHash<QString, qsizetype> termOf;
    QHash<QString, qsizetype> capitals;
    QStringList forms;
    for (qsizetype term = 0; term < terms.size(); ++term) {
        for (const QString& form : QStringList{terms[term].term} + terms[term].aliases) {
            const QString folded = Folded(form);
            (IsCapitals(form) ? capitals : termOf).insert(IsCapitals(form) ? form : folded, term);
            // forms holds folded texts without repeats. A capital form's folded text is searched
            // as well, and the lookups below decide whether its case matched. A form given for two
            // terms maps to the later one, since insert replaces.
            if (!forms.contains(folded)) {
                forms.append(folded);
            }
        }
    }
    if (forms.isEmpty()) {
        return places;
    }
    // Longer alternatives go first because the expression takes the first alternative that matches
    // at a position, so "buffer di ingresso" is tried before "buffer".
    std::sort(forms.begin(), forms.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (QString& form : forms) {
        form = QRegularExpression::escape(form);
    }
    // A letter, digit or underscore on either side rejects a match, so a form matches only as
    // whole words. The case-insensitive flag lets the folded forms match the folded text.
    const QRegularExpression words(
        QStringLiteral(R"((?<![\p{L}\p{N}_])(?:%1)(?![\p{L}\p{N}_]))").arg(forms.join(u'|')),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);

    const qreal pageHeight = doc.pageSize().height();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // A block with no layout or no lines has no position on a page to report.
        if (IsCodeBlock(block) || !block.layout() || block.layout()->lineCount() == 0) {
            continue;
        }
        const QString text = block.text();
        const QString folded = Folded(text);
        const qreal top = doc.documentLayout()->blockBoundingRect(block).top();
        const bool title = block.blockFormat().headingLevel() > 0;
        for (auto match = words.globalMatch(folded); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const QString written = text.mid(m.capturedStart(), m.capturedLength());
            // The text as written decides a capital form. "ORG" hits capitals. "org" misses
            // capitals, and it also misses termOf unless some lower-case form folds to it.
            qsizetype term = capitals.value(written, -1);
            if (term == -1) {
                term = termOf.value(m.captured(0), -1);
            }
            if (term == -1) {
                continue;  // a form in capitals written otherwise
            }
            // The page comes from the line holding the match, not from the block's top, because a
            // paragraph can cross a page break.
            const QTextLine line = block.layout()->lineForTextPosition(m.capturedStart());
            const qreal y = top + (line.isValid() ? line.y() : 0);
            // Pages are equal slices of the laid-out document: with pageHeight 1000 and y 2350,
            // the place is page 2, at 350 from its top.
            const int page = static_cast<int>(std::floor(y / pageHeight));
            QList<IndexPlace>& list = places[term];
            // Blocks are visited in order, so a term's pages only grow and a repeat on the same
            // page can only follow its last entry. The repeat keeps that first place and only adds
            // its title flag.
            if (!list.isEmpty() && list.last().page == page) {
                list.last().title = list.last().title || title;
            } else {
                list.append({page, y - page * pageHeight, title});
            }
        }
    }
    return places;
}

int AppendIndex(QTextDocument& doc, const QList<IndexTerm>& terms,
                const QList<QList<IndexPlace>>& places, int firstPageNumber) {
    // Only terms found somewhere are listed. The stable sort keeps the file's order for terms the
    // collator ranks equal.
    QList<qsizetype> order;
    for (qsizetype term = 0; term < terms.size(); ++term) {
        if (!places[term].isEmpty()) {
            order.append(term);
        }
    }
    // Italian rules, with case ignored and digits compared as numbers, so "Registro 2" sorts
    // before "Registro 10".
    QCollator collator{QLocale(QLocale::Italian, QLocale::Italy)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return collator.compare(terms[a].term, terms[b].term) < 0;
    });

    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::End);
    // The edit block makes the whole index one undoable change.
    cursor.beginEditBlock();
    QTextBlockFormat title;
    title.setHeadingLevel(1);
    title.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.insertBlock(title, QTextCharFormat());
    // The title block's position is returned; IndexLinks starts scanning from it.
    const int start = cursor.block().position();
    cursor.insertText(kIndexTitle);

    QTextBlockFormat note;
    note.setBottomMargin(PtToLayout(6));
    cursor.insertBlock(note, QTextCharFormat());
    cursor.insertText(QStringLiteral(
        "Le parole del manuale con le pagine in cui compaiono; in grassetto quelle in cui sono "
        "nel titolo di un capitolo o di un paragrafo. Ogni numero porta alla sua pagina."));

    QTextBlockFormat initial;
    initial.setHeadingLevel(3);
    QTextBlockFormat entry;
    entry.setLeftMargin(MmToLayout(6));
    entry.setTextIndent(-MmToLayout(6));  // the pages of a long entry go on under its term
    QTextCharFormat plain;
    QString letter;
    for (const qsizetype term : order) {
        // A heading is inserted each time a term's initial differs from the previous term's.
        if (Initial(terms[term].term) != letter) {
            letter = Initial(terms[term].term);
            cursor.insertBlock(initial, plain);
            cursor.insertText(letter);
        }
        cursor.insertBlock(entry, plain);
        // The apostrophe typeset as in the running text.
        cursor.insertText(
            QString(terms[term].term).replace(u'\'', u'\u2019') + QStringLiteral("  "), plain);
        // Three pages or more in a row are one range, which leads to its first page.
        const QList<IndexPlace>& list = places[term];
        // Each pass takes a run of consecutive pages [from, to). Pages 4, 5, 6, 9 give the run 4–6
        // and then 9. A run of exactly two, such as 4, 5, is cut to its first page, so both pages
        // are printed singly.
        for (qsizetype from = 0, to = 0; from < list.size(); from = to) {
            bool title = false;
            to = from;
            do {
                title = title || list[to].title;
                ++to;
            } while (to < list.size() && list[to].page == list[to - 1].page + 1);
            if (to - from == 2) {
                to = from + 1;
                title = list[from].title;
            }
            if (from > 0) {
                cursor.insertText(QStringLiteral(", "), plain);
            }
            QTextCharFormat number;
            number.setForeground(kInk);
            // A number is bold when any page of its run has the term in a title.
            number.setFontWeight(title ? QFont::Bold : QFont::Normal);
            // The target travels in the character format, which survives the later pagination, so
            // no separate list of positions is needed.
            number.setProperty(kTargetPage, list[from].page);
            number.setProperty(kTargetTop, list[from].top);
            // Numbers are shifted to what the reader sees: with firstPageNumber 3, body page 0
            // prints as 3.
            QString text = QString::number(firstPageNumber + list[from].page);
            if (to - from > 2) {
                text += u'\u2013' + QString::number(firstPageNumber + list[to - 1].page);
            }
            cursor.insertText(text, number);
        }
    }
    cursor.endEditBlock();
    return start;
}

QList<IndexLink> IndexLinks(const QTextDocument& doc, int start) {
    QList<IndexLink> links;
    const qreal pageHeight = doc.pageSize().height();
    // Every block from the index's title onward is scanned; only fragments carrying kTargetPage
    // are page numbers.
    for (QTextBlock block = doc.findBlock(start); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QRectF area = doc.documentLayout()->blockBoundingRect(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat chars = fragment.charFormat();
            if (!chars.hasProperty(kTargetPage)) {
                continue;
            }
            const int from = fragment.position() - block.position();
            // The rectangle is measured on the line where the fragment starts, from the x of its
            // first position and of its end.
            const QTextLine line = layout->lineForTextPosition(from);
            if (!line.isValid()) {
                continue;
            }
            const qreal left = line.cursorToX(from);
            const qreal right = line.cursorToX(from + fragment.length());
            const QRectF place(area.left() + left, area.top() + line.y(), right - left,
                               line.height());
            // The number's page in the index comes from its document-wide top, and its area is
            // then moved into that page's own coordinates.
            const int page = static_cast<int>(std::floor(place.top() / pageHeight));
            links.append({page, place.translated(0, -page * pageHeight),
                          chars.intProperty(kTargetPage), chars.doubleProperty(kTargetTop)});
        }
    }
    return links;
}

}  // namespace tarvix
