// "Verifica con le prove": the teacher's public tests run on the compiled program, as the grader
// runs them, before the student hands it in.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QSettings>
#include <QTabWidget>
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

QString SourceFolder(const QString& fileName) {
    return QFileInfo(fileName).absoluteDir().absolutePath();
}

void RememberSuite(const QString& sourceFile, const QString& suitePath) {
    QSettings settings = UserSettings();
    QVariantMap suites = settings.value(kSuitesKey).toMap();
    suites.insert(SourceFolder(sourceFile), suitePath);
    settings.setValue(kSuitesKey, suites);
}

}  // namespace

QString TMainForm::RememberedSuite() const {
    const QString suite = UserSettings()
                              .value(kSuitesKey)
                              .toMap()
                              .value(SourceFolder(m_document.FileName()))
                              .toString();
    return !suite.isEmpty() && QFileInfo(suite).isFile() ? suite : QString();
}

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

void TMainForm::TBVerificaClick() {
    if (CheckRunning()) {
        return;
    }
    m_checkedImagePath = Compile();
    if (m_checkedImagePath.isEmpty()) {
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
    StartCheck(suite);
}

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

void TMainForm::ShowCheckPanel() {
    if (PageControl1->indexOf(Verifica) < 0) {
        PageControl1->addTab(Verifica, QString::fromUtf8(kTab));
    }
    PageControl1->setCurrentWidget(Verifica);
}

void TMainForm::CloseCheck() {
    m_checkRun.reset();
    const int tab = PageControl1->indexOf(Verifica);
    if (tab >= 0) {
        PageControl1->removeTab(tab);
    }
    Verifica->ShowResults({});
}

void TMainForm::StartCheck(const QString& suitePath) {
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
    QFile file(m_checkedImagePath);
    std::string image;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        image.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    std::optional<MachineState> loaded = LoadForCheck(image, error);
    if (!loaded) {
        Verifica->ShowProblem(QString::fromUtf8(kLoadError), QString::fromStdString(error));
        return;
    }
    m_checkedSuite = std::make_shared<const Suite>(std::move(*suite));
    m_checkedImage = std::move(image);
    m_checkedText = m_imageFromEditor ? EditorText() : QString();
    Verifica->ShowRunning(0, 0);

    m_checkRun = std::make_unique<CheckRun>();
    CheckRun* run = m_checkRun.get();
    run->thread = std::thread(
        [this, run, suite = m_checkedSuite, state = std::make_shared<const MachineState>(*loaded)] {
            auto check = std::make_shared<StudentCheck>(RunStudentCheck(
                *state, *suite,
                [this, run](std::size_t done, std::size_t total) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, run, done, total] {
                            if (m_checkRun.get() == run) {
                                Verifica->ShowRunning(done, total);
                            }
                        },
                        Qt::QueuedConnection);
                },
                &run->stop));
            QMetaObject::invokeMethod(
                this, [this, run, check] { CheckFinished(run, std::move(*check)); },
                Qt::QueuedConnection);
        });
}

void TMainForm::CheckFinished(CheckRun* run, StudentCheck check) {
    if (m_checkRun.get() != run) {
        return;  // a check called off since
    }
    m_checkRun.reset();
    Verifica->ShowResults(QString::fromStdString(StudentCheckHtml(*m_checkedSuite, check)));
}

void TMainForm::TryTest(std::size_t index) {
    if (!m_checkedSuite || index >= m_checkedSuite->tests.size()) {
        return;
    }
    const SuiteTest& test = m_checkedSuite->tests[index];
    TBPauseClick();
    m_lineOfAddress.clear();
    ClearBreakpointsAndBookmarks();
    const LoadResult result = StartTestInSession(m_session, m_checkedImage, test);
    if (!result.Ok()) {
        ShowLoadFailure(result, m_checkedImagePath);
        return;
    }
    // The listing's rows match the editor's lines while it holds the text that was checked.
    m_imageFromEditor = !m_checkedText.isEmpty() && EditorText() == m_checkedText;
    Panel->LastShown().SP = m_state.SP;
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
