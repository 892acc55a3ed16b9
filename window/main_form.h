#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "editor/recovery_file.h"
#include "editor/source_document.h"
#include "editor/source_editor.h"
#include "resources/theme.h"
#include "session/machine_session.h"
#include "suite/student_check.h"
#include "window/buffer_boxes.h"

class QAction;
class QComboBox;
class QDockWidget;
class QKeyEvent;
class QWheelEvent;
class QLabel;
class QListView;
class QMenu;
class QScrollArea;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace tarvix {

// A caption in the theme's blue: the listing's column names and the buffers' captions.
void ColourBlue(QLabel* label);

class BufferBox;
class CheckPanel;
class ListingDelegate;
class ListingModel;

class RegisterPanel;
class SourceHighlighter;
class LabelValuesView;
class TAbout;
class TAddrInput;
class TValueInput;
class TDlgMsg;
class TInputStringa;

// Where unsaved texts are kept against a crash: the user's data folder.
QString RecoveryFolder();

// The manual the help button opens.
QString HelpDocument(const QString& programDir);

// What a check ran on: its results' "Prova nel simulatore" starts these tests on this image.
struct CheckedProgram {
    std::shared_ptr<const Suite> suite;
    std::string image;
    QString imagePath;
    // The editor's text the image was assembled from.
    QString text;
};

// The application's dialogs, created once at start and shown modally when needed.
struct Dialogs {
    TAddrInput& AddrInput;
    TDlgMsg& DlgMsg;
    TInputStringa& InputStringa;
    TAbout& About;
    TValueInput& ValueInput;
};

// The tool bar's states, as SetToolbarState takes them.
enum class ToolbarState {
    NoSource,  // nothing to save, close or compile; nothing to run
    Editing,   // a source in the editor, no image to run
    Runnable,  // an image loaded: the run commands are on
};

// The main window: tool bar, source editor and memory listing, register panel and buffers.
// Handlers are named after their control and stay short; the work is done by the machine, the
// listing and the dialogs. Its code is split by job: main_form.cpp (start-up, keys, the step
// cycle), main_form_widgets.cpp (building, connecting and enabling the controls),
// main_form_run.cpp (run control, listing navigation, about and help), main_form_source.cpp (the
// source commands, the compile and the image load), main_form_zoom.cpp (the zoom).
class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kSpeedIntervals[] = {2000, 1000, 600, 400, 200, 100, 50, 25};
    // "Massima", after the eight timed speeds: each tick runs instructions for a slice of time,
    // then shows the machine once, and the window answers between slices.
    static constexpr int kFullSpeedItem = 8;
    static constexpr int kFullSpeedTickMs = 1;
    static constexpr int kFullSpeedSliceMs = 15;
    // How soon after an edit the unsaved text is safe from a crash.
    static constexpr int kRecoveryDelayMs = 2000;

    TMainForm(MachineSession& session, Dialogs dialogs, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Handlers are public so that tests drive the window as a user does.

    // Start-up and the step cycle.
    void FormShow();
    void ExecuteStep();
    void RefreshMachineView();

    // The controls' states.
    void SetToolbarState(ToolbarState state);

    // Run control.
    void TBPlaySingleClick();
    void TBStepBackClick();
    void TBPlayClick();
    void TBPauseClick();
    void TBStopClick();
    void ComboBox1Change();
    void Timer1Timer();
    // Runs toward a goal at full speed, whatever the speed chosen, until it is reached or a
    // breakpoint, the HALT or a pause ends the run: the return of the CALL at PC (F10; a step
    // elsewhere), the return from the current subroutine (Shift+F10), the cursor (F4: the
    // listing's selected row, or the address of the editor's line when the editor has the focus).
    void StepOverClick();
    void StepOutClick();
    void RunToCursorClick();
    // A double-click on a register's value in the panel (R0-R15, PC, SP) or on a listing row
    // asks for a new value; step back undoes the edit like an instruction.
    void PanelDoubleClick(int value);
    void LBMemoDoubleClick(const QModelIndex& index);
    void EditValue(MachineSession::EditTarget target);

    // The listing's navigation, breakpoints and bookmarks.
    void TBPCClick();
    void TBSPClick();
    void AggiungiSegnalibro1Click();
    void Vaiallindirizzo1Click();
    void BreakPointToggle1Click();
    void GoToAddress(int address);
    bool IsBreakpoint(int index) const { return m_session.Breakpoints().IsBreakpoint(index); }
    int SelectedRow() const;
    const BreakpointList& Breakpoints() const { return m_session.Breakpoints(); }
    MemoryListing& Listing() { return m_session.Listing(); }

    // About and help.
    void ToolButton1Click();
    void ToolButton4Click();

    // The source commands.
    void TBOpenClick();
    void TBSaveClick();
    void TBCloseClick();
    void TBCompileClick();
    void MemoChange();
    // "Salva con nome": the text under a name the student chooses, which becomes the current file.
    void Salvaconnome1Click();
    // A current file changed by another program since it was read or written is reloaded, or,
    // with unsaved changes, the student chooses. Run when the window becomes active again and
    // before a compile.
    void CheckFileOnDisk();
    // After a window that did not end cleanly: offers its unsaved text back, once.
    void OfferRecovery();
    void Inseriscistringacomebyte1Click();
    // "Verifica con le prove" (Ctrl+T): compiles as F5 does, then runs the suite's tests that are
    // not hidden on a worker thread, the results in the "Verifica" tab. The suite is asked for
    // once per source folder and remembered; a check under way makes a second one do nothing.
    void TBVerificaClick();
    // The panel's commands: another suite, and the check again.
    void ScegliProveClick();
    // "Prova nel simulatore": the test's start in the machine (the checked image loaded afresh,
    // the test's registers, memory and input), PC ready to step.
    void TryTest(std::size_t index);
    void CloseCheck();
    bool CheckRunning() const { return m_checkRun != nullptr; }
    // The success path of a compile: a fresh start of the machine and the image loaded.
    void LoadCompiledImage(const QString& imagePath);

    const QString& ProgramDir() const { return m_programDir; }
    // Where the window looks for the assembler; start-up sets the executable's folder.
    void SetProgramDir(const QString& dir) { m_programDir = dir; }
    const QString& CurrentFileName() const { return m_document.FileName(); }
    bool Modified() const { return m_modified; }
    // Where this window keeps its unsaved text against a crash.
    const QString& RecoveryPath() const { return m_recovery->Path(); }

    // The zoom, in percent of the window as built (see zoom.h).
    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Start-up, keys and the machine's observer.
    bool FormKeyDown(int key);
    // Ctrl+O, Ctrl+S, Ctrl+W, F5 and the zoom keys; true when the key was one of them.
    bool CommandKey(const QKeyEvent& event);
    // A HALT ended the run, from inside the command that executed it.
    void HaltExecuted();

    // Building and connecting the controls.
    void CreateWidgets();
    QToolBar* CreateToolBar();
    QWidget* CreateLeftPanel();
    QWidget* CreateRightPanel();
    void CreateMenus();
    void ConnectWidgets();
    void ShowSpeedControls(bool shown);

    // The theme.
    void CreateThemeMenu();
    void SetThemeChoice(ThemeChoice choice);
    void ApplyTheme();
    // The application's palette and style as the system gave them.
    void RestoreSystemTheme();
    // The application's palette changed: followed when it came from the system.
    void SystemPaletteChanged();

    // The zoom.
    void ApplyZoom();
    int Zoomed(int pixels) const;
    void PlaceListingHeader();
    void KeepOnScreen();
    bool ZoomKey(const QKeyEvent& event);
    bool ZoomWheel(QObject* watched, const QWheelEvent& event);

    // Run control and navigation.
    void SelectPCRow();
    void UpdateStepBackButton();
    void RunFullSpeedSlice();
    void RunTowardGoal(const MachineSession::RunGoal& goal);
    // The first address assembled from an editor line (1-based), or -1.
    int AddressOfLine(int line) const;
    void SetRunStatus(RunStatus status, std::uint16_t address);
    void ShowRunStatus();
    void ClearBreakpointsAndBookmarks();

    // The check.
    struct CheckRun;
    // Compiles the editor's text as F5 does; the image's path, or empty when it failed.
    QString Compile();
    // The suite remembered for the current source's folder, when its file is still there.
    QString RememberedSuite() const;
    QString AskSuiteFile();
    void ShowCheckPanel();
    void StartCheck(const QString& suitePath, const QString& imagePath);
    void CheckFinished(std::uint64_t serial, StudentCheck check);

    // The source commands.
    enum class UnsavedChanges { SaveFirst, Discard };
    bool MaybeSave(UnsavedChanges handling);
    void SetModified(bool modified);
    // After fileName was read or written successfully: it becomes the current file.
    void SetCurrentFile(const QString& fileName, const QByteArray& bytes);
    void ShowFileName();
    // The name chosen in a file dialog shown for this command only; empty when cancelled.
    enum class FileDialogMode { Open, Save };
    QString AskFileName(FileDialogMode mode);
    // Where a save writes: the current file, or a name chosen (and confirmed) now.
    enum class SaveName { Current, Ask };
    QString SaveTarget(SaveName which);
    bool SaveSource(SaveName which);
    void ReloadFromDisk();
    // Writes the unsaved text to the recovery file.
    void KeepUnsavedText();
    QString EditorText() const;
    void SelectErrorLine(const QString& outputText);
    // The gutter's mark on the source line of the instruction at PC, while the editor holds the
    // text the image was assembled from.
    void ShowExecutionLine();

    // Messages.
    bool Confirm(const QString& question);
    void ShowError(const QString& body);
    void ReportNoViewer(const QString& manual);
    void ReportError(const QString& message);
    void ShowLoadFailure(const LoadResult& result, const QString& imagePath);

    MachineSession& m_session;
    MachineState& m_state;
    Dialogs m_dialogs;
    QString m_programDir;
    // The file the editor's text was last read from or written to: what a save writes and a
    // compile assembles.
    SourceDocument m_document;
    bool m_modified = false;
    bool m_checkingDisk = false;
    std::unique_ptr<RecoveryFile> m_recovery;
    // Runs once a little after the first unsaved edit, writing the text to m_recovery.
    QTimer* m_recoveryTimer = nullptr;
    // The image was assembled from the editor's text, unchanged since.
    bool m_imageFromEditor = false;
    // The timer runs toward the session's goal, at full speed.
    bool m_goalRun = false;
    // For each address, the editor line its listing row came from (0: none); worked out when
    // first needed after a compile.
    std::vector<int> m_lineOfAddress;
    bool m_shown = false;

public:
    // Controls, under the names the rest of the system knows them by.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* TBOpen = nullptr;
    QToolButton* TBClose = nullptr;
    QToolButton* TBSave = nullptr;
    QToolButton* TBCompile = nullptr;
    QToolButton* TBVerifica = nullptr;
    QToolButton* TBPlaySingle = nullptr;
    QToolButton* TBStepBack = nullptr;
    QToolButton* TBPlay = nullptr;
    QToolButton* TBPause = nullptr;
    QToolButton* TBStop = nullptr;
    QToolButton* TBPC = nullptr;
    QToolButton* TBSP = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton4 = nullptr;
    QLabel* Label5 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    SourceEditor* Memo = nullptr;
    QLabel* Label49 = nullptr;
    QListView* LBMemo = nullptr;
    RegisterPanel* Panel = nullptr;
    BufferBox* Memo1 = nullptr;
    BufferBox* Memo2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusText = nullptr;
    QLabel* StatusRun = nullptr;  // the second section: what the machine is doing
    QMenu* PopupMenu1 = nullptr;
    QMenu* VaialSegnalibro1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QTimer* Timer1 = nullptr;
    // The check's results, a tab of PageControl1 while open.
    CheckPanel* Verifica = nullptr;
    // The list of values by label, off as built; Variabili1 shows and hides it (Ctrl+Shift+L).
    QDockWidget* DockVariabili = nullptr;
    LabelValuesView* Variabili = nullptr;
    QAction* Variabili1 = nullptr;
    // The panel's "Tema" menu: as the system, light or dark; the choice is kept in the settings.
    QMenu* Tema1 = nullptr;

private:
    QAction* m_speedLabelAction = nullptr;
    QAction* m_speedComboAction = nullptr;
    ListingModel* m_model = nullptr;
    ListingDelegate* m_listingDelegate = nullptr;
    QWidget* m_listingHeader = nullptr;
    QWidget* m_rightPanel = nullptr;
    QScrollArea* m_rightScroll = nullptr;
    std::array<QLabel*, 2> m_bufferLabels{};
    int m_zoom = 100;
    // The window's size when the zoom left 100%, given back when it returns.
    QSize m_unzoomedSize;
    // Wheel turns not yet a whole notch.
    int m_wheelZoom = 0;
    std::unique_ptr<BufferBoxes> m_buffers;
    SourceHighlighter* m_highlighter = nullptr;
    // What the window grew by to show the list of values.
    int m_variablesWidth = 0;
    ThemeChoice m_themeChoice = ThemeChoice::System;
    bool m_themeApplied = false;
    // What the system gave before any theme of the window's own.
    QPalette m_systemPalette;
    // The palette the window last gave the application.
    QPalette m_appliedPalette;
    QString m_systemStyle;
    // The check under way, if any, told apart from earlier ones by its number; and what the
    // results shown were checked on.
    std::unique_ptr<CheckRun> m_checkRun;
    std::uint64_t m_checkSerial = 0;
    CheckedProgram m_checked;
};

}  // namespace tarvix
