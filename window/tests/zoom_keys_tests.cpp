// The zoom (keys and Ctrl+wheel) and the keys of the source commands, through the real window.
#include <QComboBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include "display/register_panel.h"
#include "resources/fonts.h"
#include "window/label_values_view.h"
#include "window/tests/window_fixture.h"
#include "window/zoom.h"

namespace tarvix {

namespace {

// A halt: enough for the listing's 65536 rows.
const QByteArray kImage = "0000\r\n00 | HALT\r\nCF |\r\n";

// Where the window's parts lie and how large their text is: all that the zoom changes.
QStringList Layout(TMainForm& f) {
    // Each entry records a part's name, position, size and font, and the whole list is compared
    // after Ctrl+0, so any part that does not return exactly fails the test. Both pixel and point
    // size are kept because Qt reports -1 for whichever unit the font was not set in.
    QStringList parts;
    for (QWidget* w :
         std::initializer_list<QWidget*>{f.ToolBar1, f.ComboBox1, f.Memo, f.Label49, f.LBMemo,
                                         f.Panel, f.Memo1, f.Memo2, f.StatusBar1, f.PageControl1}) {
        const QRect g = w->geometry();
        parts << QString("%1 %2,%3 %4x%5 %6px %7pt")
                     .arg(w->objectName())
                     .arg(g.x())
                     .arg(g.y())
                     .arg(g.width())
                     .arg(g.height())
                     .arg(w->font().pixelSize())
                     .arg(w->font().pointSizeF());
    }
    // The window's size and minimum size go into the same snapshot, so the comparison covers them
    // as well as its parts.
    parts << QString("window %1x%2 min %3x%4")
                 .arg(f.width())
                 .arg(f.height())
                 .arg(f.minimumWidth())
                 .arg(f.minimumHeight());
    // The height of the listing's first row is recorded too, since the zoom scales rows along with
    // fonts.
    parts << QString("row %1").arg(f.LBMemo->visualRect(f.LBMemo->model()->index(0, 0)).height());
    return parts;
}

// Scrolls the row into view before reading its rectangle, so rows far down the listing (0x8000,
// 0xFFFF of the 65536) are measured where they are actually laid out; equal heights at both ends
// and the middle show rows stay uniform.
int RowHeight(TMainForm& f, int row) {
    const QModelIndex index = f.LBMemo->model()->index(row, 0);
    f.LBMemo->scrollTo(index);
    return f.LBMemo->visualRect(index).height();
}

// Builds a wheel event at the target's centre with the Ctrl modifier and a vertical angle delta,
// and sends it straight to the widget. 120 is one notch, so 60 is half a notch.
void CtrlWheel(QWidget* target, int delta) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

}  // namespace

class ZoomKeysTest : public QObject {
    Q_OBJECT

private slots:
    // Expected steps: 100 goes up to 125, 250 stays at 250 and 100 stays at 100 at the edges, and
    // a percent between steps such as 110 goes to 125 up or 100 down.
    void nextZoomWalksTheSteps() {
        struct Case {
            int from, direction, to;
        };
        const Case cases[] = {{100, +1, 125}, {225, +1, 250}, {250, +1, 250}, {125, -1, 100},
                              {100, -1, 100}, {110, +1, 125}, {110, -1, 100}, {300, -1, 250}};
        for (const Case& c : cases) {
            QCOMPARE(NextZoom(c.from, c.direction), c.to);
        }
    }

    // Each step scales fonts, panel and rows together; rows stay uniform; Ctrl+0 gives back
    // exactly the window as it was.
    void zoomStepsScaleTheWindowAndComeBackExactly() {
        // A fresh program per test, shown with the About box already answered.
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        // Loading the halt image fills the listing so its rows can be measured.
        f.LoadCompiledImage(p->WriteImage(kImage));
        f.Memo->setFocus();
        QApplication::processEvents();
        // Snapshot of the unzoomed window, compared again after Ctrl+0.
        const QStringList unzoomed = Layout(f);
        // The output buffer ends inside its panel, 4 pixels from the bottom.
        QCOMPARE(f.Memo2->geometry().bottom() + 1 + 4, f.Memo2->parentWidget()->height());
        // At 100% a row is 15 pixels; each step expects qRound(15 * scale), for example 175% gives
        // 26.25, so 26.
        QCOMPARE(RowHeight(f, 0), 15);

        // Skips 100 because the first Ctrl++ already moves from 100 to 125; each pass presses once
        // and checks the next step in order up to 250.
        for (const int step : kZoomSteps) {
            if (step == kUnzoomed) {
                continue;
            }
            QTest::keyClick(f.Memo, Qt::Key_Plus, Qt::ControlModifier);
            QCOMPARE(f.Zoom(), step);
            const qreal scale = step / 100.0;
            const int row = qRound(15 * scale);
            QCOMPARE(RowHeight(f, 0), row);
            QCOMPARE(RowHeight(f, 0x8000), row);
            QCOMPARE(RowHeight(f, 0xFFFF), row);
            // The editors scale from 13 and the listing and label values from 16, each compared
            // with FixedFont at the same scale.
            QCOMPARE(f.Memo->font().pixelSize(), FixedFont(13, scale).pixelSize());
            QCOMPARE(f.Memo1->font().pixelSize(), FixedFont(13, scale).pixelSize());
            QCOMPARE(f.LBMemo->font().pixelSize(), FixedFont(16, scale).pixelSize());
            QCOMPARE(f.Variabili->font().pixelSize(), FixedFont(16, scale).pixelSize());
            // At 250% the register panel is expected at qRound(kWidth * 2.5).
            QCOMPARE(f.Panel->width(), qRound(RegisterPanel::kWidth * scale));
            QCOMPARE(f.ToolBar1->iconSize(), QSize(qRound(16 * scale), qRound(16 * scale)));
            // The window's font must grow in whichever unit it carries, points or pixels.
            QVERIFY(f.font().pointSizeF() > QApplication::font().pointSizeF() ||
                    f.font().pixelSize() > QApplication::font().pixelSize());
        }
        // One press past the last step checks that the zoom holds at 250.
        QTest::keyClick(f.Memo, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(f.Zoom(), 250);  // the largest step holds

        QTest::keyClick(f.Memo, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(f.Zoom(), 225);
        // Ctrl+0 returns straight to 100 from any step, here from 225.
        QTest::keyClick(f.Memo, Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(f.Zoom(), 100);
        // Lets pending layout events run so the snapshot is taken after the window has settled.
        QApplication::processEvents();
        QCOMPARE(Layout(f), unzoomed);
        // The zoom keys must be consumed as commands, so none of them inserts a character.
        QCOMPARE(f.Memo->toPlainText(), QString());  // the keys typed nothing
    }

    // The tool bar at start-up is the one Ctrl+0 gives back: every button, where it lies, its
    // glyph's size.
    void theToolBarAtStartIsTheOneCtrl0GivesBack() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        QApplication::processEvents();
        // Lists every tool button with its name, position, size and icon width, so a button that
        // moves or changes glyph size is caught.
        const auto buttons = [&f] {
            QStringList shown;
            for (QToolButton* button : f.ToolBar1->findChildren<QToolButton*>()) {
                shown << QString("%1 %2,%3 %4x%5 icon %6")
                             .arg(button->objectName())
                             .arg(button->x())
                             .arg(button->y())
                             .arg(button->width())
                             .arg(button->height())
                             .arg(button->iconSize().width());
            }
            return shown;
        };
        const QStringList atStart = buttons();
        // At least 13 buttons, and at start-up the first has a 16-pixel icon, the unzoomed size.
        QVERIFY(atStart.size() >= 13);
        QVERIFY2(atStart.first().endsWith("icon 16"), qPrintable(atStart.first()));
        // One step up and back, then the buttons must match the start-up list exactly.
        QTest::keyClick(f.Memo, Qt::Key_Plus, Qt::ControlModifier);
        QTest::keyClick(f.Memo, Qt::Key_0, Qt::ControlModifier);
        QApplication::processEvents();
        QCOMPARE(buttons(), atStart);
    }

    // Ctrl+wheel over the editor or the listing zooms the whole window (not the editor's own
    // font alone); a plain wheel still scrolls.
    void ctrlWheelZoomsTheWindow() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.LoadCompiledImage(p->WriteImage(kImage));
        // One notch over the editor moves 100 to 125 and scales the editor's font with the window.
        CtrlWheel(f.Memo->viewport(), 120);
        QCOMPARE(f.Zoom(), 125);
        QCOMPARE(f.Memo->font().pixelSize(), FixedFont(13, 1.25).pixelSize());
        CtrlWheel(f.LBMemo->viewport(), 60);  // half a notch: not yet
        QCOMPARE(f.Zoom(), 125);
        CtrlWheel(f.LBMemo->viewport(), 60);
        QCOMPARE(f.Zoom(), 150);
        // Two notches down from 150 go two steps, to 100.
        CtrlWheel(f.LBMemo->viewport(), -240);
        QCOMPARE(f.Zoom(), 100);
        // The downward wheel was taken as zoom, not scrolling, so the listing is still at its top.
        QCOMPARE(f.LBMemo->verticalScrollBar()->value(), 0);
    }

    // The source commands' keys do what their buttons do, and nothing while a button is off.
    void sourceCommandKeysActAsTheirButtons() {
        // answers feed the DialogScript; shown holds text that each logged dialog must contain, in
        // order.
        struct Case {
            const char* name;
            bool withSource;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            std::vector<DialogScript::Step> answers;
            QStringList shown;
        };
        const QString saveFirst = "Il sorgente deve essere salvato prima di essere compilato.";
        // With nothing open only Ctrl+O shows a dialog; with typed text Ctrl+S asks for a file,
        // and F5 asks for a file and then, once that is cancelled, shows the save-first message.
        const Case cases[] = {
            {"Ctrl+O, nothing open",
             false,
             Qt::Key_O,
             Qt::ControlModifier,
             {DialogScript::Cancel()},
             {"QFileDialog"}},
            {"Ctrl+S, nothing open", false, Qt::Key_S, Qt::ControlModifier, {}, {}},
            {"Ctrl+W, nothing open", false, Qt::Key_W, Qt::ControlModifier, {}, {}},
            {"F5, nothing open", false, Qt::Key_F5, Qt::NoModifier, {}, {}},
            {"Ctrl+S, a new source",
             true,
             Qt::Key_S,
             Qt::ControlModifier,
             {DialogScript::Cancel()},
             {"QFileDialog"}},
            {"F5, a new source",
             true,
             Qt::Key_F5,
             Qt::NoModifier,
             {DialogScript::Cancel(), DialogScript::Answer(1)},
             {"QFileDialog", saveFirst}},
        };
        for (const Case& c : cases) {
            // Each case gets its own program so no source or dialog carries over.
            auto p = std::make_unique<Program>();
            TMainForm& f = p->form;
            f.Memo->setFocus();
            if (c.withSource) {
                // Typed text makes a new, unsaved source.
                QTest::keyClicks(f.Memo, "HALT");
            }
            DialogScript script(c.answers);
            QTest::keyClick(f.Memo, c.key, c.modifiers);
            // Waits until every scripted answer has been used; the case name labels a failure.
            QTRY_VERIFY2(script.Finished(), c.name);
            // An extra dialog caught by the script would be logged as unexpected and change the
            // log's size.
            QCoreApplication::processEvents();  // nothing more shows
            QCOMPARE(script.Log().size(), c.shown.size());
            for (int i = 0; i < c.shown.size(); ++i) {
                QVERIFY2(script.Log()[i].contains(c.shown[i]), c.name);
            }
            // The command keys leave the editor's text as it was.
            QCOMPARE(f.Memo->toPlainText(), QString(c.withSource ? "HALT" : ""));
        }
    }

    // Without a window manager the window is never the active one and shortcuts do not fire:
    // find and go to line still answer the key presses that reach the editor.
    void findAndGoToLineWithoutShortcuts() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.Memo->setPlainText("LDI 1, R1\nINC R1\nHALT\n");
        f.Memo->setFocus();
        // No active window, as without a window manager, so shortcuts cannot fire and only the
        // editor's own key handling can react.
        QApplication::setActiveWindow(nullptr);
        QKeyEvent find(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier, "f");
        QApplication::sendEvent(f.Memo, &find);
        // The find bar is looked up as a child of the editor by its object name.
        auto* bar = f.Memo->findChild<QWidget*>("FindBar");
        QVERIFY(bar != nullptr && bar->isVisible());

        // The answer is set up before Ctrl+G because the input dialog is modal and blocks until
        // answered.
        AnswerNextModal<QInputDialog>([](QInputDialog* dialog) {
            dialog->setIntValue(3);
            dialog->accept();
        });
        f.Memo->setFocus();
        QKeyEvent goTo(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier, "g");
        QApplication::sendEvent(f.Memo, &goTo);
        QCOMPARE(f.Memo->textCursor().blockNumber(), 2);
    }

    // Ctrl+W on a changed source asks, as the close button does.
    void ctrlWAsksBeforeClosingAChangedSource() {
        auto p = std::make_unique<Program>();
        TMainForm& f = p->form;
        f.Memo->setFocus();
        QTest::keyClicks(f.Memo, "HALT");
        // The only expected dialog is the question, answered with cancel.
        DialogScript script({DialogScript::Answer(ResultCancel)});
        QTest::keyClick(f.Memo, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(script.Finished());
        QCOMPARE(script.Log().size(), 1);
        QCOMPARE(f.Memo->toPlainText(), QString("HALT"));  // kept: the question was cancelled
        // Cancelling keeps the source open and still marked as changed.
        QVERIFY(f.Modified());
    }
};

}  // namespace tarvix

// Creates the application the window needs and runs each private slot as a test.
QTEST_MAIN(tarvix::ZoomKeysTest)
#include "zoom_keys_tests.moc"
