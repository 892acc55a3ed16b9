/*
 * Qt Test cases for a SourceEditor shown on screen: the line-number gutter's width and rows, error
 * marks with their tooltips and how they follow edits, the execution mark, the find bar,
 * go-to-line, colouring by SourceHighlighter and hover help. Most cases build a visible, active
 * editor with ShownEditor, drive it with QTest key clicks or direct calls, and read the result
 * back through GutterRows, ErrorMarks, the cursor or a tooltip. Tooltips are read by sending
 * QHelpEvents to the gutter or the viewport. Edits for the data-driven case are std::function
 * values carried in a QTest column, and modal dialogs are answered ahead of time with
 * WhenNextModal.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <functional>
#include <memory>

#include "assembler/assembler.h"
#include "assembler/image_writer.h"
#include "compile/assembler_driver.h"
#include "compile/error_marks.h"
#include "editor/instruction_help.h"
#include "editor/source_editor.h"
#include "editor/source_highlighter.h"
#include "testing/modal_answers.h"

using namespace tarvix;

using Edit = std::function<void(SourceEditor&)>;
// Registers Edit as a Qt meta type, so QTest::addColumn<Edit> and QFETCH can store and return
// lambdas as row data.
Q_DECLARE_METATYPE(Edit)

namespace {

// Builds count lines of "        LDI     n, R1", with n counting from 1, joined without a final
// newline, so the document has exactly count blocks and line n loads the value n.
QString NumberedLines(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        lines << QStringLiteral("        LDI     %1, R1").arg(i);
    }
    return lines.join(QLatin1Char('\n'));
}

// The system's fixed-pitch font at the given point size.
QFont EditorFont(int pointSize) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(pointSize);
    return font;
}

// A shown, active editor of text, as the window has it: fixed font, no wrapping, unmodified.
std::unique_ptr<SourceEditor> ShownEditor(const QString& text) {
    auto editor = std::make_unique<SourceEditor>();
    editor->setFont(EditorFont(10));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setPlainText(text);
    editor->resize(500, 300);
    editor->show();
    editor->activateWindow();
    // A failed activation only gives a warning and the test goes on.
    if (!QTest::qWaitForWindowActive(editor.get())) {
        qWarning("the editor's window did not become active");
    }
    editor->setFocus();
    return editor;
}

// The line is 1-based and the column 0-based; the cursor moves right by column characters within
// that block.
void PutCursor(SourceEditor& editor, int line, int column = 0) {
    QTextCursor cursor(editor.document()->findBlockByNumber(line - 1));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    editor.setTextCursor(cursor);
}

int CursorLine(const SourceEditor& editor) {
    return editor.textCursor().blockNumber() + 1;
}

// Only the rows GutterRows gives, which are the lines in view, are looked at.
std::vector<int> MarkedRows(const SourceEditor& editor) {
    std::vector<int> lines;
    for (const GutterRow& row : editor.GutterRows()) {
        if (row.errorMark) {
            lines.push_back(row.line);
        }
    }
    return lines;
}

// Sends a ToolTip help event to the middle of the gutter row and returns the tooltip's text only
// if one is visible afterwards. The earlier tooltip is hidden first, without waiting for it to go.
QString ToolTipOver(SourceEditor& editor, const GutterRow& row) {
    QToolTip::hideText();
    const QPoint at(editor.Gutter()->width() / 2, row.top + row.height / 2);
    QHelpEvent help(QEvent::ToolTip, at, editor.Gutter()->mapToGlobal(at));
    QApplication::sendEvent(editor.Gutter(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// What the text shows when the mouse rests on a point of its viewport.
QString ToolTipAt(SourceEditor& editor, const QPoint& at) {
    // A tooltip hides a moment after it is told to: wait, so that no earlier one is read.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); })) {
        qWarning("the last tooltip did not hide");
    }
    // The event's global position is mapped from the viewport, as a real mouse rest would give it.
    QHelpEvent help(QEvent::ToolTip, at, editor.viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// ... on the middle of a character (line 1-based, column 0-based).
QString ToolTipOverCharacter(SourceEditor& editor, int line, int column) {
    // The point's x lies midway between the cursor rectangles before and after the character, so
    // it falls on the character itself rather than on the boundary between two characters.
    QTextCursor cursor(editor.document()->findBlockByNumber(line - 1));
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
    const QRect left = editor.cursorRect(cursor);
    cursor.movePosition(QTextCursor::Right);
    const QRect right = editor.cursorRect(cursor);
    return ToolTipAt(editor, QPoint((left.left() + right.left()) / 2, left.center().y()));
}

// The report of the real assembler for a source, as the window reads it.
QString CompileReport(const QString& source) {
    // The real assembler's report is passed through OutputTextFromBytes, so the marks parsed from
    // it are those the window would get.
    const std::string report = FormatErrorReport(AssembleSource(source.toStdString()));
    return OutputTextFromBytes(QByteArray::fromStdString(report));
}

// Counts the calls to highlightBlock, so a test can tell how many blocks were coloured.
class CountingHighlighter : public SourceHighlighter {
public:
    using SourceHighlighter::SourceHighlighter;
    int calls = 0;

protected:
    void highlightBlock(const QString& text) override {
        ++calls;
        SourceHighlighter::highlightBlock(text);
    }
};

}  // namespace

class SourceEditorTest : public QObject {
    Q_OBJECT

private slots:
    void gutterWidthFollowsTheDigitsAndTheFont() {
        auto editor = ShownEditor(NumberedLines(99));
        const auto textLeft = [&] { return editor->viewport()->geometry().left(); };
        // With 99 lines the gutter shows two digits; the gutter widget's width and its distance to
        // the text both equal GutterWidth.
        const int width99 = editor->GutterWidth();
        QCOMPARE(editor->Gutter()->width(), width99);
        QCOMPARE(textLeft() - editor->Gutter()->geometry().left(), width99);

        // The 100th line needs a third digit, which widens the gutter by exactly one digit's
        // advance in the editor's font.
        editor->appendPlainText(QStringLiteral("        HALT"));
        const int width100 = editor->GutterWidth();
        QCOMPARE(width100, width99 + editor->fontMetrics().horizontalAdvance(QLatin1Char('9')));
        QCOMPARE(editor->Gutter()->width(), width100);
        QCOMPARE(textLeft() - editor->Gutter()->geometry().left(), width100);

        // A zoom sets a larger font on the editor: the gutter's digits and rows follow.
        const int rowHeight = editor->GutterRows().front().height;
        // Doubling the point size must widen the gutter and make its rows taller.
        editor->setFont(EditorFont(20));
        QVERIFY(editor->GutterWidth() > width100);
        QCOMPARE(editor->Gutter()->width(), editor->GutterWidth());
        QVERIFY(editor->GutterRows().front().height > rowHeight);
    }

    void gutterRowsAreTheLinesInView() {
        auto editor = ShownEditor(NumberedLines(200));
        editor->verticalScrollBar()->setValue(50);
        const std::vector<GutterRow> rows = editor->GutterRows();
        QVERIFY(rows.size() > 3);
        QCOMPARE(rows.front().line, 51);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].line, 51 + static_cast<int>(i));
            // Each number stands beside its own line of text.
            const QPoint inText(2, rows[i].top + rows[i].height / 2);
            // A row whose middle falls below the viewport is not checked against the text.
            if (inText.y() < editor->viewport()->height()) {
                QCOMPARE(editor->cursorForPosition(inText).blockNumber() + 1, rows[i].line);
            }
        }
        // The last row may start at the viewport's bottom edge but not below it.
        QVERIFY(rows.back().top <= editor->viewport()->height());
    }

    void aFailedCompileMarksItsLinesWithTheirMessages() {
        const QString source = QStringLiteral(
            "        LDI     1, R1\n"
            "        MOVE    R1, R2\n"
            "        INC     R1\n"
            "        LDI     R1, 5\n"
            "        HALT    R1\n");
        auto editor = ShownEditor(source);
        editor->setToolTip(QStringLiteral("the editor's own hint"));
        const std::vector<ErrorMark> marks = ParseErrorMarks(CompileReport(source));
        QCOMPARE(marks.size(), std::size_t{3});
        editor->SetErrorMarks(marks);

        QCOMPARE(editor->ErrorMarks(), marks);
        QCOMPARE(MarkedRows(*editor), (std::vector<int>{2, 4, 5}));
        const std::vector<GutterRow> rows = editor->GutterRows();
        for (const ErrorMark& mark : marks) {
            QCOMPARE(ToolTipOver(*editor, rows[mark.line - 1]), mark.message);
        }
        // An unmarked row falls back to the editor's own tooltip.
        QCOMPARE(ToolTipOver(*editor, rows[2]), QStringLiteral("the editor's own hint"));

        editor->ClearErrorMarks();
        QVERIFY(editor->ErrorMarks().empty());
        QVERIFY(MarkedRows(*editor).empty());
    }

    void marksStayWithTheirLinesUntilEdited_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("markedLine");  // 0: the mark is gone

        // Each helper returns an Edit that first places the cursor, so every data row applies one
        // edit to the same starting text.
        const auto typeAt = [](int line, int column, const QString& text) -> Edit {
            return [=](SourceEditor& e) {
                PutCursor(e, line, column);
                QTest::keyClicks(&e, text);
            };
        };
        const auto keyAt = [](int line, int column, Qt::Key key) -> Edit {
            return [=](SourceEditor& e) {
                PutCursor(e, line, column);
                QTest::keyClick(&e, key);
            };
        };
        // Selects from the start of the line to the start of the next one and removes the
        // selection, taking away the line and its break.
        const auto removeLine = [](int line) -> Edit {
            return [=](SourceEditor& e) {
                QTextCursor cursor(e.document()->findBlockByNumber(line - 1));
                cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            };
        };
        // The mark starts on line 3, "        INC     R1".
        QTest::newRow("typed into its line") << typeAt(3, 9, QStringLiteral("x")) << 0;
        QTest::newRow("a line added above") << keyAt(1, 21, Qt::Key_Return) << 4;
        QTest::newRow("Enter at its start") << keyAt(3, 0, Qt::Key_Return) << 4;
        QTest::newRow("Enter at its end") << keyAt(3, 18, Qt::Key_Return) << 3;
        QTest::newRow("a line removed above") << removeLine(1) << 2;
        QTest::newRow("its line removed") << removeLine(3) << 0;
        QTest::newRow("joined to the line above") << keyAt(3, 0, Qt::Key_Backspace) << 0;
        QTest::newRow("lines pasted above") << Edit([](SourceEditor& e) {
            PutCursor(e, 2);
            e.insertPlainText(QStringLiteral("A\nB\n"));
        }) << 5;
        QTest::newRow("a line added above and undone") << Edit([](SourceEditor& e) {
            PutCursor(e, 1, 21);
            QTest::keyClick(&e, Qt::Key_Return);
            e.undo();
        }) << 3;
        QTest::newRow("an edit below") << typeAt(5, 0, QStringLiteral("; ")) << 3;
    }

    void marksStayWithTheirLinesUntilEdited() {
        QFETCH(Edit, edit);
        QFETCH(int, markedLine);
        auto editor = ShownEditor(NumberedLines(2) +
                                  QStringLiteral("\n        INC     R1\n        DEC     R2\n"
                                                 "        HALT"));
        editor->SetErrorMarks({{3, QStringLiteral("the message")}});
        edit(*editor);
        const std::vector<ErrorMark> expected =
            markedLine == 0 ? std::vector<ErrorMark>{}
                            : std::vector<ErrorMark>{{markedLine, QStringLiteral("the message")}};
        QCOMPARE(editor->ErrorMarks(), expected);
    }

    void marksBeyondTheTextAreLeftOutAndMarksOnOneLineJoin() {
        auto editor = ShownEditor(NumberedLines(3));
        editor->SetErrorMarks({{0, "zero"}, {2, "one"}, {2, "two"}, {4, "beyond"}});
        QCOMPARE(editor->ErrorMarks(), (std::vector<ErrorMark>{{2, QStringLiteral("one\ntwo")}}));
        // New marks replace the old ones.
        editor->SetErrorMarks({{1, "first"}});
        QCOMPARE(editor->ErrorMarks(), (std::vector<ErrorMark>{{1, QStringLiteral("first")}}));
    }

    void theExecutionMarkScrollsOnlyWhenOutOfView() {
        auto editor = ShownEditor(NumberedLines(300));
        PutCursor(*editor, 1, 4);
        const auto executionRows = [&] {
            std::vector<int> lines;
            for (const GutterRow& row : editor->GutterRows()) {
                if (row.executionMark) {
                    lines.push_back(row.line);
                }
            }
            return lines;
        };

        editor->SetExecutionLine(200);
        QCOMPARE(editor->ExecutionLine(), 200);
        QCOMPARE(executionRows(), std::vector<int>{200});
        QCOMPARE(CursorLine(*editor), 1);
        QCOMPARE(editor->textCursor().positionInBlock(), 4);

        const int scrolled = editor->verticalScrollBar()->value();
        // A line already in view, one below the top row, is marked without scrolling.
        const int inView = editor->GutterRows().front().line + 1;
        editor->SetExecutionLine(inView);
        QCOMPARE(editor->verticalScrollBar()->value(), scrolled);
        QCOMPARE(executionRows(), std::vector<int>{inView});

        // 0 clears the mark, and 301, beyond the 300 lines, leaves no mark, so ExecutionLine reads
        // 0.
        editor->SetExecutionLine(0);
        QCOMPARE(editor->ExecutionLine(), 0);
        QVERIFY(executionRows().empty());
        editor->SetExecutionLine(301);
        QCOMPARE(editor->ExecutionLine(), 0);
    }

    void findGoesRoundTheTextAndIgnoresCaseUnlessAsked() {
        auto editor = ShownEditor(QStringLiteral("INC R1\nDEC R2\ninc r1\nHALT"));
        // The find bar's parts are looked up by object name, so the test depends on those names.
        auto* bar = editor->findChild<QWidget*>("FindBar");
        auto* text = editor->findChild<QLineEdit*>("FindText");
        auto* hint = editor->findChild<QLabel*>("FindHint");
        QVERIFY(bar && text && hint);
        QVERIFY(bar->isHidden());
        const QRect fullView = editor->viewport()->geometry();

        QTest::keyClick(editor.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        // The bar sits below the viewport, which shrinks to make room for it.
        QVERIFY(bar->geometry().top() >
                editor->viewport()->geometry().bottom());  // not over the text
        QCOMPARE(QApplication::focusWidget(), text);
        QTest::keyClicks(text, QStringLiteral("inc r1"));  // found as it is typed
        QCOMPARE(CursorLine(*editor), 1);
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("INC R1"));

        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(CursorLine(*editor), 3);
        QVERIFY(hint->text().isEmpty());
        // The hint is set when a search wraps past an end and cleared by a search that does not
        // wrap.
        QTest::keyClick(text, Qt::Key_Return);  // round the end to the start
        QCOMPARE(CursorLine(*editor), 1);
        QVERIFY(!hint->text().isEmpty());
        QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);  // back round the start
        QCOMPARE(CursorLine(*editor), 3);
        // F3 finds the next match like Return, and Shift+F3 the previous one.
        QTest::keyClick(text, Qt::Key_F3);
        QCOMPARE(CursorLine(*editor), 1);

        editor->findChild<QCheckBox*>("FindCaseSensitive")->setChecked(true);
        QTest::keyClick(text, Qt::Key_F3);
        QCOMPARE(CursorLine(*editor), 3);
        QTest::keyClick(text, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(CursorLine(*editor), 3);  // the only match, found again round the start
        QCOMPARE(editor->textCursor().selectedText(), QStringLiteral("inc r1"));

        // Appending x gives "inc r1x", which matches nothing: the hint reports it and the cursor
        // stays where it was.
        QTest::keyClicks(text, QStringLiteral("x"));
        QCOMPARE(hint->text(), QStringLiteral("Non trovato"));
        QCOMPARE(CursorLine(*editor), 3);

        // Escape hides the bar, gives focus back to the editor and returns the viewport to its
        // full size.
        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QCOMPARE(QApplication::focusWidget(), editor.get());
        QCOMPARE(editor->viewport()->geometry(), fullView);
    }

    void findStartsFromTheSelection() {
        auto editor = ShownEditor(QStringLiteral("BR CICLO\nCICLO: HALT"));
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(3);
        cursor.setPosition(8, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        editor->ShowFind();
        QCOMPARE(editor->findChild<QLineEdit*>("FindText")->text(), QStringLiteral("CICLO"));
        editor->FindNext();
        QCOMPARE(CursorLine(*editor), 2);
    }

    void goToLineMovesTheCursorToTheLinesStart() {
        auto editor = ShownEditor(NumberedLines(40));
        PutCursor(*editor, 5, 3);
        QString title;
        int maximum = 0;
        int proposed = 0;
        // The answer is set up before the shortcut because the dialog runs modally inside the key
        // click. It records the title, the maximum and the proposed value, then enters 32.
        WhenNextModal<QInputDialog>([&](QInputDialog* dialog) {
            title = dialog->windowTitle();
            maximum = dialog->intMaximum();
            proposed = dialog->intValue();
            dialog->setIntValue(32);
            dialog->accept();
        });
        QTest::keyClick(editor.get(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(title, QStringLiteral("Vai alla riga"));
        // The maximum is the line count and the proposed value is the cursor's line.
        QCOMPARE(maximum, 40);
        QCOMPARE(proposed, 5);
        QCOMPARE(CursorLine(*editor), 32);
        QCOMPARE(editor->textCursor().positionInBlock(), 0);
        QVERIFY(!editor->textCursor().hasSelection());

        // A cancelled dialog leaves the cursor where it was.
        WhenNextModal<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
        editor->GoToLine();
        QCOMPARE(CursorLine(*editor), 32);
    }

    void nothingButTypingChangesTheTextOrItsModifiedState() {
        const QString text = QStringLiteral("; prova\nINIZIO: LDI 1, R1\n        HALT\n");
        auto editor = ShownEditor(text);
        // The highlighter's parent is the document, which deletes it.
        new SourceHighlighter(editor->document());
        const QString before = editor->document()->toRawText();
        QVERIFY(!editor->document()->isModified());

        // Marks, the execution line, find, zoom, go-to-line and clearing are all applied; none may
        // change the text, set the modified flag or add an undo step.
        editor->SetErrorMarks({{2, "m"}});
        editor->SetExecutionLine(3);
        editor->ShowFind();
        QTest::keyClicks(editor->findChild<QLineEdit*>("FindText"), QStringLiteral("halt"));
        editor->FindPrevious();
        editor->setFont(EditorFont(14));
        // Accepting the proposed line moves only the cursor.
        WhenNextModal<QInputDialog>([](QInputDialog* dialog) { dialog->accept(); });
        editor->GoToLine();
        editor->ClearErrorMarks();

        QCOMPARE(editor->document()->toRawText(), before);
        QVERIFY(!editor->document()->isModified());
        QVERIFY(!editor->document()->isUndoAvailable());
    }

    void eachKindHasItsColourWhereTheTokensAre() {
        QTextDocument document;
        document.setPlainText(QStringLiteral("CICLO:  LDIB    'a', R1 ; x"));
        SourceHighlighter highlighter(&document);
        // Colouring happens when the event loop is idle, so the test waits until the block has
        // formats.
        QTRY_VERIFY(!document.firstBlock().layout()->formats().isEmpty());  // coloured when idle
        const QList<QTextLayout::FormatRange> ranges = document.firstBlock().layout()->formats();
        // The formats cover "CICLO:" at 0 to 5, LDIB at 8 to 11, 'a' at 16 to 18, R1 at 21 to 22
        // and the comment at 24 to 26; the blanks and the comma between them get no format.
        const std::vector<std::tuple<int, int, SourceTokenKind>> expected{
            {0, 6, SourceTokenKind::Label},    {8, 4, SourceTokenKind::Operation},
            {16, 3, SourceTokenKind::String},  {21, 2, SourceTokenKind::Register},
            {24, 3, SourceTokenKind::Comment},
        };
        QCOMPARE(ranges.size(), static_cast<qsizetype>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto& [start, length, kind] = expected[i];
            QCOMPARE(ranges[i].start, start);
            QCOMPARE(ranges[i].length, length);
            QCOMPARE(ranges[i].format, SourceHighlighter::Format(kind));
        }
        // Every kind looks different from every other.
        for (int a = 0; a <= static_cast<int>(SourceTokenKind::Comment); ++a) {
            // Comment is taken as the last kind, so each pair of kinds from 0 to Comment is
            // compared once.
            for (int b = a + 1; b <= static_cast<int>(SourceTokenKind::Comment); ++b) {
                QVERIFY(SourceHighlighter::Format(static_cast<SourceTokenKind>(a)).foreground() !=
                        SourceHighlighter::Format(static_cast<SourceTokenKind>(b)).foreground());
            }
        }
    }

    void hoveringAnOperationOrDirectiveShowsItsHelp() {
        const QString source = QStringLiteral(
            "CICLO:  LDB     (R1), R2        ; LDB letto\n"
            "MSG:    STRING  \"HALT\"\n"
            "        LDI     R1, 5\n"
            "        ld      CONTA, r1\n");
        auto editor = ShownEditor(source);
        editor->SetErrorMarks({{3, QStringLiteral("atteso un valore, trovato il registro R1")}});
        const auto help = [](const char* name) { return QString::fromStdString(HelpText(name)); };
        const struct {
            int line;
            const char* over;  // the first occurrence on the line
            int offset;        // characters into it
            QString shown;
        } cases[] = {
            {1, "LDB", 0, help("LDB")},
            {1, "LDB", 2, help("LDB")},
            {4, "ld", 1, help("LD")},
            {2, "STRING", 3, help("STRING")},
            {1, "CICLO", 2, {}},
            {1, "R2", 1, {}},
            {1, "; LDB", 3, {}},  // a mnemonic in a comment
            {2, "HALT", 1, {}},   // a mnemonic in a string
            {4, "CONTA", 0, {}},
            // A marked line answers with its message wherever the mouse is on it.
            {3, "LDI", 1, QStringLiteral("atteso un valore, trovato il registro R1")},
            {3, "5", 0, QStringLiteral("atteso un valore, trovato il registro R1")},
        };
        for (const auto& c : cases) {
            const QString text = editor->document()->findBlockByNumber(c.line - 1).text();
            const int column = static_cast<int>(text.indexOf(QLatin1String(c.over))) + c.offset;
            QCOMPARE(ToolTipOverCharacter(*editor, c.line, column), c.shown);
        }
        QVERIFY(help("LD").contains(QStringLiteral("LD (Rb), Ra")));  // both forms of LD
        // Past the end of a line and below the last one: nothing.
        const QRect lastLine =
            editor->cursorRect(QTextCursor(editor->document()->findBlockByNumber(3)));
        // A point near the right edge on the last line, past its text, and a point near the bottom
        // of the viewport, below the last line, both give no tooltip.
        QCOMPARE(ToolTipAt(*editor, QPoint(editor->viewport()->width() - 4, lastLine.center().y())),
                 QString());
        QCOMPARE(ToolTipAt(*editor, QPoint(lastLine.left() + 4, editor->viewport()->height() - 4)),
                 QString());
        // The gutter still shows the mark's message.
        QCOMPARE(ToolTipOver(*editor, editor->GutterRows()[2]),
                 QStringLiteral("atteso un valore, trovato il registro R1"));
    }

    void anEditColoursOnlyTheLinesItChanged() {
        // The editor is never shown, yet the highlighter still runs from the event loop.
        SourceEditor editor;
        editor.setPlainText(NumberedLines(100));
        CountingHighlighter highlighter(editor.document());
        // QTRY_COMPARE waits until all 100 blocks have been coloured once.
        QTRY_COMPARE(highlighter.calls, 100);  // coloured when idle

        highlighter.calls = 0;
        QTextCursor cursor(editor.document()->findBlockByNumber(49));
        cursor.insertText(QStringLiteral("X"));
        // Typing into one line recolours only that block, straight away.
        QCOMPARE(highlighter.calls, 1);

        highlighter.calls = 0;
        cursor.insertText(QStringLiteral("\n\"open text ; "));
        // A line break and an opening quote give two blocks to colour, the changed one and the new
        // one; the count read at once shows that the open quote made no later block be recoloured.
        QCOMPARE(highlighter.calls, 2);
    }
};

// QTEST_MAIN supplies a main with a QApplication, which widgets and tooltips need; the moc include
// compiles the slots of this file's QObject class.
QTEST_MAIN(SourceEditorTest)
#include "source_editor_tests.moc"
