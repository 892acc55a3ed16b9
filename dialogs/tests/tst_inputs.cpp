/*
 * Tests TAddrInput and TInputStringa from the user's side: what each offers when it comes up again
 * and again, and what AskAddress and AskString return for each way of answering. Answers are
 * clicks, keys or close(), given through the modal helpers, which end a dialog that stays open
 * with -1. The data rows compare optional results through Described, so a failure prints readable
 * text on both sides.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

#include "dialogs/dlgaddrinput.h"
#include "dialogs/dlgstringa.h"
#include "dialogs_tests.h"
#include "modal.h"

using tarvix::ResultCancel;
using tarvix::ResultClosed;
using tarvix::ResultOk;
using tarvix::StringRequest;
using tarvix::TAddrInput;
using tarvix::TInputStringa;
using tarvix::test::ExecAnswered;
using tarvix::test::PressKey;
using tarvix::test::RunAnswered;

namespace {

// The five ways a user can end an input dialog; each data row picks one.
enum class InputAnswer { ClickOk, Enter, ClickCancel, Escape, CloseBox };

// The answer as the user gives it, on a dialog whose BitBtn1 says yes and BitBtn2 no.
template <typename Dialog>
void Give(Dialog& dialog, InputAnswer answer) {
    // Clicks go straight to the buttons, keys to the focus widget as a real keystroke would, and
    // close() stands in for the close box.
    switch (answer) {
        case InputAnswer::ClickOk:
            QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
            break;
        case InputAnswer::Enter:
            PressKey(dialog, Qt::Key_Return);
            break;
        case InputAnswer::ClickCancel:
            QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
            break;
        case InputAnswer::Escape:
            PressKey(dialog, Qt::Key_Escape);
            break;
        case InputAnswer::CloseBox:
            dialog.close();
            break;
    }
}

// Calls ask, which shows the dialog and keeps its answer; once the dialog is up, types into Edit1,
// runs adjust and answers. Returns the modal result, so a row sees which way the dialog ended.
template <typename Dialog>
int AnswerAsk(Dialog& dialog, const std::function<void()>& ask, const QString& typed,
              InputAnswer answer, const std::function<void()>& adjust = {}) {
    // ask() runs the dialog's own modal loop and keeps only the optional answer, so
    // dialog.result() read after it is how the row learns which way the dialog ended.
    return RunAnswered(
        dialog,
        [&] {
            ask();
            return dialog.result();
        },
        [&](QDialog&) {
            // Typing comes before adjust, so adjust acts on a filled field; the answer then ends
            // the loop.
            QTest::keyClicks(dialog.Edit1, typed);
            if (adjust) {
                adjust();
            }
            Give(dialog, answer);
        });
}

// Readable on a failed comparison.
QString Described(const std::optional<QString>& address) {
    // Quoted text for an answer and "nothing" for none, so an empty answer ("") and no answer read
    // differently in a failure message.
    return address ? u'"' + *address + u'"' : QStringLiteral("nothing");
}

QString Described(const std::optional<StringRequest>& request) {
    if (!request) {
        return QStringLiteral("nothing");
    }
    // For example {"Ciao", true} reads "Ciao" and 00, and {"Ciao", false} reads "Ciao" alone.
    return u'"' + request->text + u'"' +
           (request->terminator ? QStringLiteral(" and 00") : QStringLiteral(" alone"));
}

// What an input dialog offered when it came up.
struct Offer {
    QString text;
    // The selected part of the field, empty when nothing is selected.
    QString selected;
    bool ticked = false;
    // Whether the field had focus, so typing goes into it without a click.
    bool editFocused = false;
};

}  // namespace

// Registered so the QTest data columns can hold these types.
Q_DECLARE_METATYPE(InputAnswer)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<StringRequest>)

class TestInputDialogs : public QObject {
    Q_OBJECT

private slots:
    // Three uses of one dialog: the field holds four characters at most, and the last entry comes
    // back selected, so typing replaces it, whatever the previous answer was.
    void addressIsKeptAndSelected() {
        TAddrInput dialog;
        Offer offer;
        // Records the offer before typing, so it shows the field as it came up, then types and
        // ends with the given key.
        auto answerWith = [&](const QString& typed, Qt::Key key) {
            return ExecAnswered(dialog, [&, typed, key](QDialog&) {
                offer = {dialog.Edit1->text(), dialog.Edit1->selectedText(), false,
                         dialog.focusWidget() == dialog.Edit1};
                QTest::keyClicks(dialog.Edit1, typed);
                PressKey(dialog, key);
            });
        };

        // Five characters typed, four kept: the check on "1234" shows the field refuses the fifth.
        QCOMPARE(answerWith(QStringLiteral("12345"), Qt::Key_Return), ResultOk);
        QVERIFY(offer.editFocused);
        QCOMPARE(offer.text, QString());
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("1234"));

        // Escape cancels, yet the typed "A0" stays in the field; the cancel does not restore
        // "1234".
        QCOMPARE(answerWith(QStringLiteral("A0"), Qt::Key_Escape), ResultCancel);
        QVERIFY(offer.editFocused);
        QCOMPARE(offer.text, QStringLiteral("1234"));
        // The earlier entry comes up wholly selected, which is why typing "A0" replaced it rather
        // than adding to it.
        QCOMPARE(offer.selected, QStringLiteral("1234"));
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("A0"));

        const int closed = ExecAnswered(dialog, [&](QDialog&) {
            offer.selected = dialog.Edit1->selectedText();
            dialog.close();
        });
        QCOMPARE(closed, ResultClosed);
        QCOMPARE(offer.selected, QStringLiteral("A0"));
    }

    // Each use starts empty and ticked, even after a use that typed a string and cleared the tick.
    void stringStartsEmptyAndTicked() {
        TInputStringa dialog;
        // Use 0 confirms with Return and use 1 cancels with Escape, so the reset is checked after
        // a confirmed use.
        for (int use = 0; use < 2; ++use) {
            Offer offer;
            const int result = ExecAnswered(dialog, [&](QDialog&) {
                offer = {dialog.Edit1->text(),
                         {},
                         dialog.CheckBox1->isChecked(),
                         dialog.focusWidget() == dialog.Edit1};
                QTest::keyClicks(dialog.Edit1, QStringLiteral("Ciao, mondo"));
                // Clearing the tick here is what the next use must undo.
                dialog.CheckBox1->setChecked(false);
                PressKey(dialog, use == 0 ? Qt::Key_Return : Qt::Key_Escape);
            });
            QCOMPARE(result, use == 0 ? ResultOk : ResultCancel);
            QCOMPARE(offer.text, QString());
            QVERIFY(offer.ticked);
            QVERIFY(offer.editFocused);
            // What the caller reads after the answer.
            QCOMPARE(dialog.Edit1->text(), QStringLiteral("Ciao, mondo"));
            // After exec returns the dialog still holds the user's text and tick; only the next
            // use resets them.
            QVERIFY(!dialog.CheckBox1->isChecked());
        }
    }

    // Only "Vai" gives an address, even an empty one; every other way out gives nothing.
    void askAddress_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<InputAnswer>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<std::optional<QString>>("address");
        // An empty optional, the expected answer of every row that does not confirm.
        const std::optional<QString> nothing;
        QTest::newRow("Vai") << "1A0" << InputAnswer::ClickOk << ResultOk
                             << std::optional<QString>("1A0");
        QTest::newRow("Enter") << "FFFF" << InputAnswer::Enter << ResultOk
                               << std::optional<QString>("FFFF");
        // Confirming an empty field still gives a value, an empty string, which differs from
        // nothing.
        QTest::newRow("Vai on an empty field")
            << QString() << InputAnswer::ClickOk << ResultOk << std::optional<QString>(QString());
        QTest::newRow("Annulla") << "1A0" << InputAnswer::ClickCancel << ResultCancel << nothing;
        QTest::newRow("Escape") << "1A0" << InputAnswer::Escape << ResultCancel << nothing;
        QTest::newRow("close box") << "1A0" << InputAnswer::CloseBox << ResultClosed << nothing;
    }

    void askAddress() {
        QFETCH(QString, typed);
        QFETCH(InputAnswer, answer);
        QFETCH(int, result);
        QFETCH(std::optional<QString>, address);

        TAddrInput dialog;
        std::optional<QString> got;
        // The modal result and the returned optional are checked apart, so a row fails if either
        // disagrees.
        QCOMPARE(AnswerAsk(
                     dialog, [&] { got = dialog.AskAddress(); }, typed, answer),
                 result);
        // Compared through Described so that a failure prints both answers as text.
        QCOMPARE(Described(got), Described(address));
    }

    // Only "Inserisci stringa" gives a string, with the tick as the user left it.
    void askString_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<InputAnswer>("answer");
        QTest::addColumn<int>("result");
        QTest::addColumn<std::optional<StringRequest>>("request");
        const std::optional<StringRequest> nothing;
        // Enter with the box left ticked gives the text with the terminator.
        QTest::newRow("ticked") << "Ciao" << false << InputAnswer::Enter << ResultOk
                                << std::optional(StringRequest{"Ciao", true});
        QTest::newRow("unticked") << "Ciao" << true << InputAnswer::ClickOk << ResultOk
                                  << std::optional(StringRequest{"Ciao", false});
        QTest::newRow("empty string") << QString() << false << InputAnswer::ClickOk << ResultOk
                                      << std::optional(StringRequest{QString(), true});
        QTest::newRow("Annulla") << "Ciao" << true << InputAnswer::ClickCancel << ResultCancel
                                 << nothing;
        QTest::newRow("Escape") << "Ciao" << false << InputAnswer::Escape << ResultCancel
                                << nothing;
        QTest::newRow("close box")
            << "Ciao" << true << InputAnswer::CloseBox << ResultClosed << nothing;
    }

    void askString() {
        QFETCH(QString, typed);
        QFETCH(bool, untick);
        QFETCH(InputAnswer, answer);
        QFETCH(int, result);
        QFETCH(std::optional<StringRequest>, request);

        TInputStringa dialog;
        std::optional<StringRequest> got;
        // A real mouse click on the box, made after typing and before the answer, as the user
        // would make it.
        const auto untickIt = [&] {
            if (untick) {
                QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton);
            }
        };
        QCOMPARE(AnswerAsk(
                     dialog, [&] { got = dialog.AskString(); }, typed, answer, untickIt),
                 result);
        // Both text and tick must match, or both sides must be nothing.
        QCOMPARE(Described(got), Described(request));
    }
};

// Runs the class with the program's arguments and returns QTest's failure count for it.
int RunInputDialogTests(int argc, char** argv) {
    TestInputDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inputs.moc"
