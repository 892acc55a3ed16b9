/*
 * Tests TDlgMsg and its two text helpers: DisplayLineBreaks folding every form of line break to
 * "\n", the dialog's height and buttons following the wrapped message, scrolling when the message
 * is taller than the screen, paths wrapping only at their separators, the result of each answer,
 * and Show doing the caller's steps. Layout rows set the fields and text, show the dialog and read
 * the geometry it took. Answer rows go through the modal helpers, which end a dialog left open
 * with -1.
 */
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTextBoundaryFinder>

#include "dialogs/msg.h"
#include "dialogs_tests.h"
#include "modal.h"

using tarvix::IconStop;
using tarvix::IconWarning;
using tarvix::ResultCancel;
using tarvix::ResultClosed;
using tarvix::ResultOk;
using tarvix::TDlgMsg;
using tarvix::test::ExecAnswered;
using tarvix::test::PressKey;
using tarvix::test::RunAnswered;

namespace {

// EscapeThenEnter presses both keys in one answer: with OK only, Escape must leave the dialog open
// for Enter to confirm.
enum class Answer { ClickConferma, ClickAnnulla, Enter, Escape, CloseBox, EscapeThenEnter };

// The headline as callers write it, with "\n\r" pairs; each pair becomes one break, so the
// headline ends in one empty line.
const QString kWarning = QStringLiteral("ATTENZIONE!!!\n\r\n\r");
const QString kError = QStringLiteral("ERRORE!!!\n\r\n\r");

// Twelve long lines with CR LF endings after a headline and an empty line, each long enough to
// wrap at the label's width.
QString LongAssemblerOutput() {
    QString out = QStringLiteral("Copilation ERROR\n\r\n\r");
    for (int line = 1; line <= 12; ++line) {
        out += QStringLiteral(
                   "ERROR AT LINE %1: operando non valido in una riga abbastanza "
                   "lunga da andare a capo\r\n")
                   .arg(line);
    }
    return out;
}

}  // namespace

Q_DECLARE_METATYPE(Answer)

class TestMessageDialog : public QObject {
    Q_OBJECT

private:
    // One dialog for all rows, as in the program: each use must undo the layout of the last.
    TDlgMsg m_dialog;

private slots:
    void lineBreaks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("headline pairs")
            << kWarning + "Procedo?" << QStringLiteral("ATTENZIONE!!!\n\nProcedo?");
        QTest::newRow("CR LF lines") << QStringLiteral("a\r\nb\r\n") << QStringLiteral("a\nb\n");
        QTest::newRow("empty CR LF line")
            << QStringLiteral("a\r\n\r\nb") << QStringLiteral("a\n\nb");
        QTest::newRow("lone LF and CR")
            << QStringLiteral("a\n\nb\rc") << QStringLiteral("a\n\nb\nc");
        QTest::newRow("headline then output")
            << QStringLiteral("ERRORE!!!\n\r\n\rCopilation ERROR\n\r\n\rERROR AT LINE 3\r\n")
            << QStringLiteral("ERRORE!!!\n\nCopilation ERROR\n\nERROR AT LINE 3\n");
    }

    // Runs the helper alone, without a dialog.
    void lineBreaks() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(tarvix::DisplayLineBreaks(text), shown);
    }

    // Rows run in order on the same dialog, alternating the two layouts.
    void layout_data() {
        QTest::addColumn<bool>("okOnly");
        QTest::addColumn<int>("iconIndex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        // 5 lines: the headline, an empty line, the file line, an empty line and the question.
        QTest::newRow("question") << false << IconWarning
                                  << kWarning +
                                         "Il file specificato è esistente.\n\r\n\r"
                                         "Sovrascrivo il file?"
                                  << 5;
        // 3 lines: headline, empty line and the message; the lone button must move to the centre.
        QTest::newRow("short error") << true << IconStop << kError + "File non valido" << 3;
        QTest::newRow("question again") << false << IconWarning << kWarning + "Procedo?" << 3;
        // 4 + 2 * 12: two headings, each with its empty line, then twelve lines expected to take
        // at least two rows each at 335 pixels.
        QTest::newRow("long assembler output")
            << true << IconStop << kError + LongAssemblerOutput() << 4 + 2 * 12;
    }

    void layout() {
        QFETCH(bool, okOnly);
        QFETCH(int, iconIndex);
        QFETCH(QString, text);
        QFETCH(int, lines);

        // Set directly, without Show, so the layout is checked without a modal loop.
        m_dialog.OkOnly = okOnly;
        m_dialog.IconIndex = iconIndex;
        m_dialog.LaMsg->setText(text);
        m_dialog.show();
        // Hidden on every exit, including a failed check, so the next row starts from a hidden
        // dialog.
        const auto hide = qScopeGuard([this] { m_dialog.hide(); });

        const int height = m_dialog.height();
        QCOMPARE(m_dialog.width(), 444);
        // Height is text height plus 114, e.g. a 48-pixel message gives a 162-pixel dialog.
        QCOMPARE(height, m_dialog.LaMsg->height() + 114);
        // At least, not exactly: wrapping may add rows beyond the counted lines.
        QVERIFY(m_dialog.LaMsg->height() >= lines * m_dialog.LaMsg->fontMetrics().lineSpacing());
        // No CR may remain once shown, so the line breaks were folded on the way.
        QVERIFY(!m_dialog.LaMsg->text().contains(u'\r'));

        QCOMPARE(m_dialog.BitBtn2->isVisible(), !okOnly);
        QCOMPARE(m_dialog.BitBtn2->isEnabled(), !okOnly);
        // 222 centres the lone button; 150 leaves room for Annulla at 294.
        QCOMPARE(m_dialog.BitBtn1->x(), okOnly ? 222 : 150);
        if (!okOnly) {
            QCOMPARE(m_dialog.BitBtn2->x(), 294);
            QCOMPARE(m_dialog.BitBtn2->y(), m_dialog.BitBtn1->y());
        }

        // Buttons and the bottom frame sit at the bottom edge; the frames grow with the text.
        QCOMPARE(height - m_dialog.BitBtn1->geometry().bottom(), 11 + 1);
        // QRect::bottom() is y + height - 1, hence the + 1: the 28-pixel buttons at height - 39
        // end 11 pixels above the edge, the 52-pixel frame at height - 55 ends 3 above it.
        QCOMPARE(height - m_dialog.Bevel2->geometry().bottom(), 3 + 1);
        QCOMPARE(m_dialog.Bevel1->height(), height - m_dialog.Bevel2->height() - 12);
        QCOMPARE(m_dialog.Bevel3->height(), height - 6);
        // The label's rectangle in dialog coordinates, which must lie inside the top frame.
        const QRect shown(m_dialog.LaMsg->mapTo(&m_dialog, QPoint()), m_dialog.LaMsg->size());
        QVERIFY(m_dialog.Bevel1->geometry().contains(shown));
        QVERIFY(m_dialog.Bevel1->geometry().bottom() < m_dialog.Bevel2->y());
        QVERIFY(m_dialog.Bevel2->geometry().contains(m_dialog.BitBtn1->geometry()));

        // Every row uses a valid index, so a sign must be shown.
        QVERIFY(!m_dialog.Image1->pixmap().isNull());
    }

    // Twenty assembler errors on a small screen: the dialog stays within the screen, the text
    // scrolls inside it, and "Conferma" is in view.
    void aMessageTallerThanTheScreenScrolls() {
        // Twenty errors of two lines each, after two headings with their empty lines.
        QString text = kError + QStringLiteral("Copilation ERROR\n\r\n\r");
        for (int line = 1; line <= 20; ++line) {
            text += QStringLiteral(
                        "ERROR AT LINE %1: operazione sconosciuta 'MOVE'\r\n"
                        "        MOVE R1, R2\r\n")
                        .arg(line);
        }
        m_dialog.OkOnly = true;
        m_dialog.IconIndex = IconStop;
        m_dialog.LaMsg->setText(text);
        m_dialog.show();
        const auto hide = qScopeGuard([this] { m_dialog.hide(); });

        // The screen's area less its task bars; the whole dialog must be shorter than it.
        const QRect screen = m_dialog.screen()->availableGeometry();
        QVERIFY2(m_dialog.height() < screen.height(),
                 qPrintable(QString::number(m_dialog.height())));
        // The label taller than the whole dialog shows that the text sits in a scrolling area.
        QVERIFY(m_dialog.LaMsg->height() > m_dialog.height());
        QVERIFY(m_dialog.rect().contains(m_dialog.BitBtn1->geometry()));
        QCOMPARE(m_dialog.height() - m_dialog.BitBtn1->geometry().bottom(), 11 + 1);
        // The whole text is there to scroll to, none of it cut off at the side.
        QCOMPARE(m_dialog.LaMsg->height(), m_dialog.LaMsg->heightForWidth(m_dialog.LaMsg->width()));
        // Narrower than 335 by the scroll bar's width.
        QVERIFY(m_dialog.LaMsg->width() < 335);
        // The last error is still in the text, to be scrolled to.
        QVERIFY(m_dialog.LaMsg->text().contains("ERROR AT LINE 20:"));
    }

    // A long path wraps after a folder separator, never inside a folder or file name, not even
    // at its hyphens; the text around it keeps its own breaks.
    void pathsWrapOnlyAtTheirSeparators() {
        const QString path = QStringLiteral(
            "/home/studente/corso-di-architettura/esercitazione-tre/lavori di "
            "gruppo/somma-finale.axx");
        const QString text = QStringLiteral("Il file\n") + path + QStringLiteral(", riga 3");
        const QString shown = tarvix::PathsWrapAtSeparators(text);
        // Zero-width spaces already present are dropped and each separator adds its own, so
        // running the helper on its output gives the same string.
        QCOMPARE(tarvix::PathsWrapAtSeparators(shown), shown);  // showing twice changes nothing
        QString plain = shown;
        // Undoing both marks must give the input back, so nothing else changed.
        plain.remove(QChar(0x200B)).replace(QChar(0x2011), u'-');
        QCOMPARE(plain, text);

        // Every place where a line may break inside the path lies right after a separator, or
        // at the blank that the path holds.
        const qsizetype start = shown.indexOf(u'/');
        const qsizetype end = shown.indexOf(QStringLiteral(".axx")) + 4;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, shown);
        // Searching from just after the first separator; each boundary found is a place where a
        // line may break.
        breaks.setPosition(start + 1);
        int afterSeparator = 0;
        for (qsizetype at = breaks.toNextBoundary(); at != -1 && at < end;
             at = breaks.toNextBoundary()) {
            const QChar before = shown.at(at - 1);
            // The path holds one blank, in "lavori di gruppo"; every other break must follow a
            // zero-width space.
            const bool allowed = before == QChar(0x200B) || before == u' ';
            QVERIFY2(allowed, qPrintable(shown.left(at) + "|"));
            afterSeparator += before == QChar(0x200B);
        }
        // One break after each of the path's six separators, counting the leading one.
        QCOMPARE(afterSeparator, 6);
    }

    void results_data() {
        QTest::addColumn<bool>("okOnly");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("result");
        QTest::newRow("Conferma") << false << Answer::ClickConferma << ResultOk;
        QTest::newRow("Annulla") << false << Answer::ClickAnnulla << ResultCancel;
        // The last click left the focus on "Annulla"; Enter still confirms.
        QTest::newRow("Enter after Annulla") << false << Answer::Enter << ResultOk;
        QTest::newRow("Escape") << false << Answer::Escape << ResultCancel;
        QTest::newRow("close box") << false << Answer::CloseBox << ResultClosed;
        QTest::newRow("ok only: Conferma") << true << Answer::ClickConferma << ResultOk;
        // With OK only, Escape does not end the dialog; Enter then confirms it.
        QTest::newRow("ok only: Escape ignored") << true << Answer::EscapeThenEnter << ResultOk;
        QTest::newRow("ok only: close box") << true << Answer::CloseBox << ResultClosed;
    }

    void results() {
        QFETCH(bool, okOnly);
        QFETCH(Answer, answer);
        QFETCH(int, result);

        m_dialog.IconIndex = okOnly ? IconStop : IconWarning;
        m_dialog.OkOnly = okOnly;
        // The same short question for every row, so only the answer differs.
        m_dialog.LaMsg->setText(kWarning + "Procedo?");
        bool openAfterEscape = false;
        const int got = ExecAnswered(m_dialog, [&](QDialog& shown) {
            // The helper passes a QDialog; the cast reaches BitBtn1 and BitBtn2.
            auto& dialog = static_cast<TDlgMsg&>(shown);
            switch (answer) {
                case Answer::ClickConferma:
                    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
                    break;
                case Answer::ClickAnnulla:
                    QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
                    break;
                case Answer::Enter:
                    PressKey(dialog, Qt::Key_Return);
                    break;
                case Answer::Escape:
                    PressKey(dialog, Qt::Key_Escape);
                    break;
                case Answer::CloseBox:
                    dialog.close();
                    break;
                case Answer::EscapeThenEnter:
                    PressKey(dialog, Qt::Key_Escape);
                    // Read between the two keys, so the row fails if Escape closed the dialog, not
                    // only when the result is wrong.
                    openAfterEscape = dialog.isVisible();
                    PressKey(dialog, Qt::Key_Return);
                    break;
            }
        });
        QCOMPARE(got, result);
        if (answer == Answer::EscapeThenEnter) {
            QVERIFY(openAfterEscape);
        }
    }

    // Starts from the opposite settings, so the checks below show that Show changed them.
    void showDoesTheCallerSteps() {
        m_dialog.OkOnly = false;
        m_dialog.IconIndex = IconWarning;
        QString text;
        bool cancelShown = true;
        const int got = RunAnswered(
            m_dialog,
            [this] {
                // Show sets the sign and the OK-only flag, joins headline and body and runs the
                // dialog modally; its result is the closed box's.
                return m_dialog.Show(IconStop, true, kError, QStringLiteral("File non valido"));
            },
            [&](QDialog& shown) {
                auto& dialog = static_cast<TDlgMsg&>(shown);
                text = dialog.LaMsg->text();
                cancelShown = dialog.BitBtn2->isVisible();
                dialog.close();
            });
        QCOMPARE(got, ResultClosed);
        // The text as shown, with kError's "\n\r" pairs already folded to "\n".
        QCOMPARE(text, QStringLiteral("ERRORE!!!\n\nFile non valido"));
        QVERIFY(!cancelShown);
        // The settings Show made are still there after the dialog ends.
        QCOMPARE(m_dialog.IconIndex, IconStop);
        QVERIFY(m_dialog.OkOnly);
    }
};

int RunMessageDialogTests(int argc, char** argv) {
    TestMessageDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_msg.moc"
