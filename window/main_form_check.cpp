// "Verifica con le prove": the teacher's public tests run on the compiled program, as the grader
// runs them, before the student hands it in.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QSettings>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVariantMap>
#include <memory>

#include "dialogs/dialogform.h"
#include "display/register_panel.h"
#include "editor/recent_files.h"
#include "window/check_panel.h"
#include "window/check_run.h"
#include "window/label_values_view.h"
#include "window/main_form.h"

namespace tarvix {

namespace {

// The settings' map from a source folder to the suite last used there.
const char kSuitesKey[] = "prove";
const char kTab[] = "Verifica";
const char kFileDialog[] = "Scegli il file delle prove";
const char kFilter[] = "Prove (*.toml)";
const char kSuiteError[] = "Il file delle prove non si può usare:";
const char kLoadError[] = "Il programma compilato non si può caricare:";
const char kChangedSinceCheck[] =
    "Il sorgente è cambiato dopo la verifica: «Verifica di nuovo» prova il programma com'è ora.";

// A folder as the settings know it, however its path was written.
QString SourceFolder(const QString& fileName) {
    // The folder of the file's absolute path, with links and ".." resolved by canonicalFilePath;
    // that is empty for a folder that does not exist, and the plain absolute path is used then. So
    // "es/../es/a.asm" and "es/a.asm" give one key while "es" exists.
    const QFileInfo folder(QFileInfo(fileName).absolutePath());
    QString path = folder.canonicalFilePath();
    if (path.isEmpty()) {
        path = folder.absoluteFilePath();
    }
#ifdef Q_OS_WIN
    // Windows paths compare without regard to case, so "C:/Es" and "c:/es" must be one key.
    path = path.toLower();
#endif
    return path;
}

// Reads the whole map, replaces this folder's entry (a second suite chosen there replaces the
// first) and writes the map back.
void RememberSuite(const QString& sourceFile, const QString& suitePath) {
    QSettings settings = UserSettings();
    QVariantMap suites = settings.value(kSuitesKey).toMap();
    suites.insert(SourceFolder(sourceFile), suitePath);
    settings.setValue(kSuitesKey, suites);
}

}  // namespace

// Empty when nothing is stored for the folder or when the stored file has since gone, so that the
// caller asks for a suite again.
QString TMainForm::RememberedSuite() const {
    const QString suite = UserSettings()
                              .value(kSuitesKey)
                              .toMap()
                              .value(SourceFolder(m_document.FileName()))
                              .toString();
    return !suite.isEmpty() && QFileInfo(suite).isFile() ? suite : QString();
}

// Empty when the dialog is cancelled or returns no file; otherwise the single existing file
// chosen.
QString TMainForm::AskSuiteFile() {
    QFileDialog dialog(this, kModalDialogFlags);
    dialog.setObjectName("ProveDialog");
    dialog.setWindowTitle(QString::fromUtf8(kFileDialog));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QString::fromUtf8(kFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The suite is usually handed out beside the exercise: start in the source's folder.
    dialog.setDirectory(m_document.HasName() ? QFileInfo(m_document.FileName()).absoluteDir()
                                             : QDir::home());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first();
}

// The compile comes first, so a failed compile asks for nothing. A suite is stored for the folder
// only after one was chosen. A check under way makes a second click do nothing.
void TMainForm::TBVerificaClick() {
    if (CheckRunning()) {
        return;
    }
    const QString imagePath = Compile();
    if (imagePath.isEmpty()) {
        return;
    }
    QString suite = RememberedSuite();
    if (suite.isEmpty()) {
        suite = AskSuiteFile();
        if (suite.isEmpty()) {
            return;
        }
        RememberSuite(m_document.FileName(), suite);
    }
    StartCheck(suite, imagePath);
}

// The choice is stored by source folder, so an unnamed source has nowhere to keep it. The check
// that follows finds the new suite through RememberedSuite.
void TMainForm::ScegliProveClick() {
    if (CheckRunning() || !m_document.HasName()) {
        return;
    }
    const QString suite = AskSuiteFile();
    if (suite.isEmpty()) {
        return;
    }
    RememberSuite(m_document.FileName(), suite);
    TBVerificaClick();
}

// The tab is added only when absent, so repeated checks reuse one tab.
void TMainForm::ShowCheckPanel() {
    if (PageControl1->indexOf(Verifica) < 0) {
        PageControl1->addTab(Verifica, QString::fromUtf8(kTab));
    }
    PageControl1->setCurrentWidget(Verifica);
    // Esc closes it at once.
    Verifica->Risultati->setFocus();
}

// With m_checkRun gone, a worker still running finds no run with its serial: its progress and
// result are dropped. Clearing m_checked makes TryTest do nothing.
void TMainForm::CloseCheck() {
    m_checkRun.reset();
    m_checked = {};
    const int tab = PageControl1->indexOf(Verifica);
    if (tab >= 0) {
        PageControl1->removeTab(tab);
    }
    Verifica->ShowResults({});
}

// A suite or image that cannot be used is reported in the panel, and no thread is started.
// m_checkRun stays null, so another check may begin.
void TMainForm::StartCheck(const QString& suitePath, const QString& imagePath) {
    ShowCheckPanel();
    Verifica->ShowSuite(QDir::toNativeSeparators(suitePath));
    std::string error;
    std::optional<Suite> suite =
        ReadSuite(std::filesystem::path(suitePath.toStdU16String()), error);
    if (!suite) {
        Verifica->ShowProblem(QString::fromUtf8(kSuiteError), QString::fromStdString(error));
        return;
    }
    // The image as the compile left it: loaded here as the grader loads a program.
    QFile file(imagePath);
    std::string image;
    // An image file that cannot be opened leaves image empty, and LoadForCheck reports the
    // failure.
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        image.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    std::optional<MachineState> loaded = LoadForCheck(image, error);
    if (!loaded) {
        Verifica->ShowProblem(QString::fromUtf8(kLoadError), QString::fromStdString(error));
        return;
    }
    Verifica->ShowRunning(0, 0);

    // Each check gets a new serial. Every message the worker posts carries it, so replies from a
    // check called off are told apart from the current one.
    m_checkRun = std::make_unique<CheckRun>();
    CheckRun& run = *m_checkRun;
    run.serial = ++m_checkSerial;
    // The editor's text is taken now, when the check starts. TryTest compares against it later.
    run.program = {std::make_shared<const Suite>(std::move(*suite)), std::move(image), imagePath,
                   EditorText()};
    run.thread =
        std::thread([this, serial = run.serial, stop = &run.stop, suite = run.program.suite,
                     state = std::make_shared<const MachineState>(*loaded)] {
            // The worker uses its own copies of the loaded state and the suite. Progress reaches
            // the panel through queued calls on the window's thread, and only while this serial is
            // still the current run.
            auto check = std::make_shared<StudentCheck>(RunStudentCheck(
                *state, *suite,
                [this, serial](std::size_t done, std::size_t total) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, serial, done, total] {
                            if (m_checkRun && m_checkRun->serial == serial) {
                                Verifica->ShowRunning(done, total);
                            }
                        },
                        Qt::QueuedConnection);
                },
                stop));
            // The result is handed to CheckFinished on the window's thread, where m_checkRun may
            // be read and changed.
            QMetaObject::invokeMethod(
                this, [this, serial, check] { CheckFinished(serial, std::move(*check)); },
                Qt::QueuedConnection);
        });
}

void TMainForm::CheckFinished(std::uint64_t serial, StudentCheck check) {
    // The program moves into m_checked, and m_checkRun is cleared, so CheckRunning turns false and
    // the results refer to what was checked.
    if (!m_checkRun || m_checkRun->serial != serial) {
        return;  // a check called off since
    }
    m_checked = std::move(m_checkRun->program);
    m_checkRun.reset();
    Verifica->ShowResults(QString::fromStdString(StudentCheckHtml(*m_checked.suite, check)));
}

void TMainForm::TryTest(std::size_t index) {
    // No results yet, or an index past the suite's tests: nothing to try.
    if (!m_checked.suite || index >= m_checked.suite->tests.size()) {
        return;
    }
    // The results are of the text checked: another one would be watched failing for old reasons.
    if (EditorText() != m_checked.text) {
        ShowError(QString::fromUtf8(kChangedSinceCheck));
        return;
    }
    const SuiteTest& test = m_checked.suite->tests[index];
    // A running machine is paused first. The line map, breakpoints and bookmarks belong to the old
    // load and are cleared before the image is loaded again.
    TBPauseClick();
    m_lineOfAddress.clear();
    ClearBreakpointsAndBookmarks();
    const LoadResult result = StartTestInSession(m_session, m_checked.image, test);
    if (!result.Ok()) {
        ShowLoadFailure(result, m_checked.imagePath);
        return;
    }
    // The text equals the checked text, as tested above, so editor lines can map to addresses.
    m_imageFromEditor = true;
    // The panel's last shown SP is set to the new SP, and the marks are reset, so the fresh start
    // shows no changes.
    Panel->LastShown().SP = m_state.SP;
    Panel->ResetChangeMarks();
    Variabili->SetLabels(m_session.Labels());
    RefreshMachineView();
    PageControl1->setCurrentIndex(1);
    GoToAddress(m_state.PC);
    SetToolbarState(ToolbarState::Runnable);
    SetRunStatus(RunStatus::Paused, m_state.PC);
    ShowExecutionLine();
    LBMemo->setFocus();
}

}  // namespace tarvix
