/*
 * Tests TAbout's ShellOpen, its link labels and its answers. In initTestCase the dialog gets an
 * opener that records each URL and returns m_openerAnswer, so no desktop service is called, and
 * init clears both before each row. The whole class runs with a temporary directory made current,
 * so the relative target "help.pdf" resolves inside it. cleanupTestCase restores the starting
 * directory.
 */
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "dialogs/aboutdlg.h"
#include "dialogs_tests.h"
#include "modal.h"

using tarvix::TAbout;
using tarvix::TLinkLabel;

class TestAboutDialog : public QObject {
    Q_OBJECT

private:
    // One dialog shared by every test; its opener is replaced once, in initTestCase.
    TAbout m_about;
    QList<QUrl> m_opened;
    // What the stub opener answers; a row sets it to false to play a desktop that refuses to open
    // the target.
    bool m_openerAnswer = true;
    QTemporaryDir m_dir;
    QString m_startDir;

private slots:
    void initTestCase() {
        m_about.SetOpener([this](const QUrl& url) {
            m_opened.append(url);
            return m_openerAnswer;
        });
        QVERIFY(m_dir.isValid());
        m_startDir = QDir::currentPath();
        // The test case stops here if the change fails, since every help row depends on this
        // directory.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(m_startDir); }

    void init() {
        m_opened.clear();
        m_openerAnswer = true;
        // Each row starts without the help file; only rows with helpExists create it.
        QFile::remove(m_dir.filePath(QStringLiteral("help.pdf")));
    }

    void shellOpen_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("helpExists");
        QTest::addColumn<bool>("openerAnswer");
        QTest::addColumn<QString>("opened");  // empty: the opener is not asked
        QTest::addColumn<bool>("result");
        // The URL expected for the help file: its absolute path in the temporary directory,
        // written as a file URL.
        const QString help = QUrl::fromLocalFile(m_dir.filePath("help.pdf")).toString();
        QTest::newRow("help in the current directory")
            << "help.pdf" << true << true << help << true;
        QTest::newRow("desktop refuses") << "help.pdf" << true << false << help << false;
        // A missing local file makes ShellOpen fail before the opener is asked, so nothing is
        // recorded.
        QTest::newRow("help missing") << "help.pdf" << false << true << QString() << false;
        QTest::newRow("web link") << "https://example.org/tarvix" << false << true
                                  << "https://example.org/tarvix" << true;
        QTest::newRow("empty") << QString() << false << true << QString() << false;
    }

    void shellOpen() {
        QFETCH(QString, target);
        QFETCH(bool, helpExists);
        QFETCH(bool, openerAnswer);
        QFETCH(QString, opened);
        QFETCH(bool, result);
        if (helpExists) {
            QFile file(m_dir.filePath(QStringLiteral("help.pdf")));
            // Opening for writing creates an empty file; only its existence matters, and QFile
            // closes it when it leaves scope.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        m_openerAnswer = openerAnswer;

        QCOMPARE(m_about.ShellOpen(target), result);
        // An empty "opened" column means the opener must not have been called at all.
        const QList<QUrl> expected = opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)};
        QCOMPARE(m_opened, expected);
    }

    void links_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("opened");
        QTest::newRow("mail") << "Label6"
                              << "mailto:tarvix@example.org";
        QTest::newRow("site") << "Label2"
                              << "https://example.org/tarvix";
        QTest::newRow("language") << "Label5"
                                  << "https://example.org/tarvix/linguaggio";
    }

    void links() {
        QFETCH(QString, label);
        QFETCH(QString, opened);
        // Labels are found by object name, so a renamed label fails at the QVERIFY below.
        auto* link = m_about.findChild<TLinkLabel*>(label);
        QVERIFY(link);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        // Shown only around the click and hidden again, so the later exec-based tests start from a
        // hidden dialog.
        m_about.show();
        QTest::mouseClick(link, Qt::LeftButton);
        m_about.hide();
        QCOMPARE(m_opened, QList<QUrl>{QUrl(opened)});
    }

    void continuaAnswersOk() {
        const int result = tarvix::test::ExecAnswered(
            m_about, [](QDialog& dialog) { tarvix::test::PressKey(dialog, Qt::Key_Return); });
        QCOMPARE(result, tarvix::ResultOk);
        QVERIFY(m_opened.isEmpty());
    }

    // No cancel button: Escape leaves the box open, the close box still ends it.
    void escapeKeepsItOpen() {
        // Recorded inside the answer, while the dialog should still be up, since after exec
        // returns it is hidden either way.
        bool openAfterEscape = false;
        const int result = tarvix::test::ExecAnswered(m_about, [&](QDialog& dialog) {
            tarvix::test::PressKey(dialog, Qt::Key_Escape);
            openAfterEscape = dialog.isVisible();
            // close() ends exec with ResultClosed; without it the watchdog in RunAnswered would
            // end the dialog with -1 and the comparison would fail.
            dialog.close();
        });
        QVERIFY(openAfterEscape);
        QCOMPARE(result, tarvix::ResultClosed);
    }
};

// Runs the class with the program's arguments and returns QTest's failure count for it.
int RunAboutDialogTests(int argc, char** argv) {
    TestAboutDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about.moc"
