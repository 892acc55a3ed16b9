/*
 * Qt Test cases that drive a shown BufferBox through real key, mouse, clipboard, context-menu and
 * accessibility events. They check its plain text, Caret(), its scroll bars and its Typed and
 * CaretMoved signals. ShownBox gives each test a focused, exposed box with a 13-pixel fixed-pitch
 * font. It also has helpers that turn a column and row into a viewport point, and that tell
 * whether anything but background is drawn. Edits made as the student must emit Typed; the Show*
 * calls, which display the program's own changes, must emit neither signal.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "display/buffer_box.h"

namespace tarvix {

namespace {

// A key that types text, as a keyboard layout or an input method gives it.
void Type(QWidget& widget, const QString& text) {
    // Key_unknown carries only the text, so the box has to insert the event's text rather than act
    // on a key code.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
}

// A box as the window has it: fixed-pitch font, two lines high, on screen with the focus.
struct ShownBox {
    ShownBox() {
        // The TypeWriter style hint lets Qt fall back to another fixed-pitch face if this family
        // is missing, and Cell's column arithmetic depends on a fixed pitch.
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::TypeWriter);
        font.setPixelSize(13);
        box.setFont(font);
        box.resize(315, 52);
        box.show();
        box.setFocus();
        // A failure here is recorded and returns from the constructor; the test then goes on with
        // the box as it stands.
        QVERIFY(QTest::qWaitForWindowExposed(&box));
    }
    // The middle of the cell of a column on a row in view.
    QPoint Cell(int column, int row = 0) const {
        // Takes the width of 'M' as the column width, after a 4-pixel margin. With 8-pixel
        // columns, column 5 lands at x = 4 + 5.5 * 8 = 48, and the 2 extra pixels on y keep the
        // point inside the row.
        const qreal width = QFontMetricsF(box.font()).horizontalAdvance(QLatin1Char('M'));
        return QPoint(int(4 + (column + 0.5) * width),
                      4 + row * box.fontMetrics().lineSpacing() + 2);
    }
    // Whether anything but the background is drawn in the box.
    bool DrawsText() {
        // Any pixel differing from the Base colour counts as drawn, including a caret, which is
        // why the long-line test clears the focus first.
        const QImage image = box.viewport()->grab().toImage();
        const QRgb base = box.palette().color(QPalette::Base).rgb();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != base) {
                    return true;
                }
            }
        }
        return false;
    }
    BufferBox box;
};

}  // namespace

class BufferBoxTest : public QObject {
    Q_OBJECT

private slots:
    void keysTypeAsATextBoxDoes() {
        ShownBox shown;
        BufferBox& box = shown.box;
        QSignalSpy typed(&box, &BufferBox::Typed);
        QTest::keyClicks(&box, QStringLiteral("ab"));
        QTest::keyClick(&box, Qt::Key_Return);
        // After these steps the text is "ab\nè" followed by whatever the next key leaves.
        Type(box, QString::fromUtf8("\xC3\xA8"));      // "è"
        // This key must leave one character: Backspace later removes it, since the undo afterwards
        // brings back the è.
        Type(box, QString::fromUtf8("\xE2\x82\xAC"));  // "€", beyond 8 bits
        QTest::keyClick(&box, Qt::Key_Tab);
        QTest::keyClick(&box, Qt::Key_Left);
        QTest::keyClick(&box, Qt::Key_Backspace);
        // Selects the è from the line start up to the caret, which sits just before the tab, so
        // the x replaces it. Undoing that replacement in one step gives back "ab\n" + è + tab.
        QTest::keyClick(&box, Qt::Key_Home, Qt::ShiftModifier);
        QTest::keyClicks(&box, QStringLiteral("x"));
        QCOMPARE(box.toPlainText(), QStringLiteral("ab\nx\t"));
        QCOMPARE(box.Caret(), std::size_t{4});
        QVERIFY(typed.count() >= 6);
        QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box.toPlainText(), QString::fromLatin1("ab\n\xE8\t"));
        // A tab is typed, not a move to another control.
        QVERIFY(box.hasFocus());
    }

    void shownChangesAreNotTheStudents() {
        ShownBox shown;
        BufferBox& box = shown.box;
        QSignalSpy typed(&box, &BufferBox::Typed);
        QSignalSpy moved(&box, &BufferBox::CaretMoved);
        // Show sets the text and caret; ShowFrontTaken(2) drops "ab" and ShowAppended adds "\ngh",
        // giving "c\ndef\ngh" with no signal at all.
        box.Show("abc\ndef", 7);
        box.ShowFrontTaken(2);
        box.ShowAppended("\ngh");
        box.ShowCaret(1);
        QCOMPARE(box.toPlainText(), QStringLiteral("c\ndef\ngh"));
        QCOMPARE(box.Caret(), std::size_t{1});
        QCOMPARE(typed.count(), 0);
        QCOMPARE(moved.count(), 0);
        // SetCaret counts as a caret move and setPlainText as typing, unlike the Show calls.
        box.SetCaret(3);
        QCOMPARE(moved.count(), 1);
        box.setPlainText(QStringLiteral("x"));
        QCOMPARE(typed.count(), 1);
    }

    // A caret at the end of the output follows what is written there, into view.
    void outputWrittenAtTheCaretKeepsItsEndInView() {
        // A caret at the end stays at the end (Lines().size()) and scrolled to the bottom through
        // 20 appends, while a caret moved to 0 keeps both caret and view at the top.
        ShownBox shown;
        BufferBox& box = shown.box;
        box.Show("", 0);
        for (int line = 0; line < 20; ++line) {
            box.ShowAppended("riga\n");
        }
        QCOMPARE(box.Caret(), box.Lines().size());
        QCOMPARE(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());
        box.SetCaret(0);
        box.ShowAppended("altra\n");
        QCOMPARE(box.Caret(), std::size_t{0});
        QCOMPARE(box.verticalScrollBar()->value(), 0);
    }

    void pasteTakesLineEndsAndWideCharacters() {
        ShownBox shown;
        BufferBox& box = shown.box;
        // The caret sits between the brackets. Every clipboard line end, the CR-LF pair, the lone
        // CR and the one after c, arrives as a single '\n'. Each character after d that is beyond
        // 8 bits becomes one '?', and the Latin-1 letter stays one byte.
        box.setPlainText(QStringLiteral("[]"));
        box.SetCaret(1);
        QApplication::clipboard()->setText(
            QString::fromUtf8("a\r\nb\rc\xE2\x80\xA9"
                              "d\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA8"));
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box.Lines(), std::string("[a\nb\nc\nd??\xE8]"));
    }

    void theMenuActsOnTheSelection() {
        ShownBox shown;
        BufferBox& box = shown.box;
        box.setPlainText(QStringLiteral("uno due"));
        QApplication::clipboard()->clear();
        // The menu is returned together with its actions so that they stay alive while the test
        // triggers them; separators are dropped so the indexes match the existing comment's list.
        const auto actions = [&box] {
            std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
            QList<QAction*> list;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) {
                    list << action;
                }
            }
            return std::pair{std::move(menu), list};
        };
        {
            auto [menu, list] = actions();
            QCOMPARE(list.size(), 7);  // undo, redo, cut, copy, paste, delete, select all
            QVERIFY(!list[2]->isEnabled() && !list[3]->isEnabled() && !list[5]->isEnabled());
            QVERIFY(list[6]->isEnabled());
        }
        // Column 5 of "uno due" is inside "due"; the double-click selects that word and leaves the
        // caret at its end, 7.
        QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, shown.Cell(5));
        QCOMPARE(box.Caret(), std::size_t{7});
        {
            auto [menu, list] = actions();
            QVERIFY(list[3]->isEnabled());
            list[3]->trigger();  // copy
            QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("due"));
            list[5]->trigger();  // delete
        }
        QCOMPARE(box.toPlainText(), QStringLiteral("uno "));
        {
            auto [menu, list] = actions();
            QVERIFY(list[0]->isEnabled());
            list[0]->trigger();  // undo
        }
        QCOMPARE(box.toPlainText(), QStringLiteral("uno due"));
    }

    void clicksPlaceAndExtendTheCaret() {
        ShownBox shown;
        BufferBox& box = shown.box;
        box.setPlainText(QStringLiteral("abcdef\nghi"));
        // Three pixels left of the middle of column 2 is nearer the cell's left edge, so the caret
        // goes to 2. The shift-click right of the middle of column 1 on row 1 ends after "gh", at
        // 7 + 2 = 9.
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, shown.Cell(2) - QPoint(3, 0));
        QCOMPARE(box.Caret(), std::size_t{2});
        QTest::mouseClick(box.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          shown.Cell(1, 1) + QPoint(3, 0));
        QCOMPARE(box.Caret(), std::size_t{9});
        // The typed x replaces the selection "cdef\ngh", leaving "abxi".
        QTest::keyClick(&box, Qt::Key_X);
        QCOMPARE(box.toPlainText(), QStringLiteral("abxi"));
        // Beyond a line's end is its end.
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, shown.Cell(30));
        QCOMPARE(box.Caret(), std::size_t{4});
    }

    // Assistive technology reads the text, the caret and the selection, and edits as the student.
    void readAndEditedByAssistiveTechnology() {
        ShownBox shown;
        BufferBox& box = shown.box;
        // The caret at 2 shows up as cursorPosition; the range 4-7 is "due".
        box.Show(std::string("uno\ndue"), 2);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&box);
        QVERIFY(accessible != nullptr);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("uno\ndue"));
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), 7);
        QCOMPARE(text->cursorPosition(), 2);
        QCOMPARE(text->text(4, 7), QStringLiteral("due"));
        text->setSelection(0, 4, 7);
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        QCOMPARE(QPair(start, end), QPair(4, 7));
        QSignalSpy typed(&box, &BufferBox::Typed);
        // An edit made through accessibility counts as the student's, so it emits Typed once.
        accessible->editableTextInterface()->replaceText(4, 7, QStringLiteral("tre"));
        QCOMPARE(box.toPlainText(), QStringLiteral("uno\ntre"));
        QCOMPARE(typed.count(), 1);
        // Each offset's rectangle maps back to the same offset.
        for (int offset : {4, 5, 6}) {
            QCOMPARE(text->offsetAtPoint(text->characterRect(offset).center()), offset);
        }
    }

    // A megabyte on one line: the caret at its end is in view, and the columns there are drawn.
    void theEndOfAVeryLongLineIsShown() {
        ShownBox shown;
        BufferBox& box = shown.box;
        // Over a megabyte of blanks with the caret at the very end: the view must scroll right and
        // the caret rectangle must lie inside the viewport.
        const std::string blanks(1 << 20, ' ');
        box.Show(blanks + "    ", blanks.size() + 4);
        QVERIFY(box.horizontalScrollBar()->value() > 0);
        const QRect caret = box.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(box.viewport()->rect().contains(caret), qPrintable(QString::number(caret.x())));
        // With no caret and only blanks, nothing may be drawn; with "MMMM" at the end, the far
        // columns must be painted.
        box.clearFocus();  // no caret drawn
        QVERIFY(!shown.DrawsText());
        box.Show(blanks + "MMMM", blanks.size() + 4);
        QVERIFY(shown.DrawsText());
        // Home brings both the caret and the horizontal scroll back to 0.
        QTest::keyClick(&box, Qt::Key_Home);
        QCOMPARE(box.Caret(), std::size_t{0});
        QCOMPARE(box.horizontalScrollBar()->value(), 0);
    }
};

}  // namespace tarvix

// Creates the QApplication and runs each private slot. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tarvix::BufferBoxTest)
#include "buffer_box_tests.moc"
