// Run control, the listing's navigation with its breakpoints and bookmarks, about and help.
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "core/hex_text.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/dlgaddrinput.h"
#include "dialogs/dlgvalueinput.h"
#include "display/register_panel.h"
#include "image/listing_model.h"
#include "window/label_values_view.h"
#include "window/main_form.h"

namespace tarvix {

void TMainForm::TBPlaySingleClick() {
    ExecuteStep();
    if (!m_session.Halted() && !Timer1->isActive()) {
        SetRunStatus(RunStatus::Paused, m_state.PC);
    }
}

void TMainForm::TBStepBackClick() {
    if (!m_session.CanStepBack()) {
        return;
    }
    TBPauseClick();  // going back and on at once would undo nothing
    m_buffers->TakeTyped();
    m_session.StepBack();
    // The panel compares with what it showed, the state after the instruction: what the undo
    // changed shows as a step's changes do.
    RefreshMachineView();
    SelectPCRow();
    UpdateStepBackButton();
}

void TMainForm::UpdateStepBackButton() {
    // With the other run commands, and only while there is something to undo.
    TBStepBack->setEnabled(TBPlaySingle->isEnabled() && m_session.CanStepBack());
}

void TMainForm::TBPlayClick() {
    m_session.SetGoal({});
    m_goalRun = false;
    ExecuteStep();
    // A HALT executed by that first step has ended the run already.
    if (m_session.Halted()) {
        return;
    }
    TBPause->setEnabled(true);
    ShowSpeedControls(true);
    ComboBox1Change();
    Timer1->start();
    SetRunStatus(RunStatus::Running, m_state.PC);
}

void TMainForm::TBPauseClick() {
    const bool wasRunning = Timer1->isActive();
    Timer1->stop();
    m_goalRun = false;
    m_session.SetGoal({});
    TBPause->setEnabled(false);
    ShowSpeedControls(false);
    if (wasRunning) {
        SetRunStatus(RunStatus::Paused, m_state.PC);
    }
}

void TMainForm::TBStopClick() {
    TBPauseClick();
    m_session.ResetToStart();
    GoToAddress(m_state.PC);
    RefreshMachineView();
    SetRunStatus(RunStatus::Paused, m_state.PC);
}

void TMainForm::StepOverClick() {
    RunTowardGoal(m_session.StepOverGoal());
}

void TMainForm::StepOutClick() {
    RunTowardGoal(m_session.StepOutGoal());
}

void TMainForm::RunToCursorClick() {
    const bool inEditor = focusWidget() == Memo || Memo->isAncestorOf(focusWidget());
    const int address =
        inEditor ? AddressOfLine(Memo->textCursor().blockNumber() + 1) : SelectedRow();
    if (address < 0 || address >= m_session.Listing().RowCount()) {
        return;
    }
    RunTowardGoal(MachineSession::AddressGoal(static_cast<std::uint16_t>(address)));
}

int TMainForm::AddressOfLine(int line) const {
    if (!m_imageFromEditor) {
        return -1;
    }
    const auto found = std::find(m_lineOfAddress.begin(), m_lineOfAddress.end(), line);
    return found == m_lineOfAddress.end() ? -1 : static_cast<int>(found - m_lineOfAddress.begin());
}

void TMainForm::RunTowardGoal(const MachineSession::RunGoal& goal) {
    if (!TBPlaySingle->isEnabled()) {
        return;
    }
    TBPauseClick();
    m_session.SetGoal(goal);
    ExecuteStep();  // the first step, as every run takes
    if (goal.kind == MachineSession::RunGoal::Kind::None || m_session.Halted() ||
        m_session.AtGoal()) {
        m_session.SetGoal({});
        if (!m_session.Halted()) {
            SetRunStatus(RunStatus::Paused, m_state.PC);
        }
        return;
    }
    m_goalRun = true;
    TBPause->setEnabled(true);
    Timer1->setInterval(kFullSpeedTickMs);
    Timer1->start();
    SetRunStatus(RunStatus::Running, m_state.PC);
}

void TMainForm::Timer1Timer() {
    if (m_goalRun || ComboBox1->currentIndex() == kFullSpeedItem) {
        RunFullSpeedSlice();
        return;
    }
    const int selected = SelectedRow();
    if (IsBreakpoint(selected)) {
        TBPauseClick();
        SetRunStatus(RunStatus::AtBreakpoint, static_cast<std::uint16_t>(selected));
        return;
    }
    ExecuteStep();
}

void TMainForm::RunFullSpeedSlice() {
    m_buffers->TakeTyped();
    // The panel's colours show what the slice's last instruction changed, as after a step.
    switch (m_session.RunSlice(std::chrono::milliseconds(kFullSpeedSliceMs), [this] {
        Panel->ResetChangeMarks();
        if (DockVariabili->isVisible()) {
            Variabili->RefreshUnmarked();
        }
    })) {
        case MachineSession::SliceEnd::GoOn:
        case MachineSession::SliceEnd::Halted:  // the halt paused the run
            break;
        case MachineSession::SliceEnd::Breakpoint:
            TBPauseClick();
            SetRunStatus(RunStatus::AtBreakpoint, m_state.PC);
            break;
        case MachineSession::SliceEnd::AtGoal:
            TBPauseClick();
            SetRunStatus(RunStatus::Paused, m_state.PC);
            break;
    }
    RefreshMachineView();
    SelectPCRow();
    UpdateStepBackButton();
}

void TMainForm::SetRunStatus(RunStatus status, std::uint16_t address) {
    m_session.SetStatus(status, address);
    ShowRunStatus();
}

void TMainForm::ShowRunStatus() {
    const std::string text = m_session.StatusText();
    StatusRun->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void TMainForm::ComboBox1Change() {
    if (m_goalRun) {
        return;  // a run toward a goal goes at full speed
    }
    const int item = ComboBox1->currentIndex();
    if (item == kFullSpeedItem) {
        Timer1->setInterval(kFullSpeedTickMs);
    } else if (item >= 0 && item < static_cast<int>(std::size(kSpeedIntervals))) {
        // On a running timer this restarts the period, so the new speed applies at once.
        Timer1->setInterval(kSpeedIntervals[item]);
    }
}

void TMainForm::TBPCClick() {
    GoToAddress(m_state.PC);
}

void TMainForm::TBSPClick() {
    GoToAddress(m_state.SP);
}

int TMainForm::SelectedRow() const {
    const QModelIndexList selected = LBMemo->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TMainForm::GoToAddress(int address) {
    if (address < 0 || address >= m_session.Listing().RowCount()) {
        LBMemo->clearSelection();
        LBMemo->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex row = m_model->index(address);
    LBMemo->setCurrentIndex(row);
    LBMemo->scrollTo(row, QAbstractItemView::PositionAtTop);
}

void TMainForm::BreakPointToggle1Click() {
    m_session.Breakpoints().Toggle(SelectedRow());
    LBMemo->viewport()->update();
}

void TMainForm::AggiungiSegnalibro1Click() {
    const QString caption = QString::fromStdString(BookmarkCaption(SelectedRow()));
    QMenu* bookmark = VaialSegnalibro1->addMenu(caption);
    bookmark->setObjectName("Bookmark");
    QAction* remove = bookmark->addAction(QStringLiteral("Delete"));
    // Pointing at the bookmark opens its sub-menu, and that is its action: the listing moves.
    connect(bookmark, &QMenu::aboutToShow, this, [this, bookmark] {
        const std::optional<int> address =
            ParseHexInteger(bookmark->title().toLatin1().toStdString());
        GoToAddress(address.value_or(-1));
    });
    connect(remove, &QAction::triggered, this, [this, bookmark] {
        VaialSegnalibro1->removeAction(bookmark->menuAction());
        bookmark->deleteLater();
    });
}

void TMainForm::ClearBreakpointsAndBookmarks() {
    m_session.Breakpoints().Clear();
    for (QAction* entry : VaialSegnalibro1->actions()) {
        VaialSegnalibro1->removeAction(entry);
        if (entry->menu() != nullptr) {
            entry->menu()->deleteLater();
        }
    }
    LBMemo->viewport()->update();
}

void TMainForm::PanelDoubleClick(int value) {
    using Kind = MachineSession::EditTarget::Kind;
    if (value == RegisterPanel::kPcValue) {
        EditValue({Kind::Pc, 0});
    } else if (value == RegisterPanel::kSpValue) {
        EditValue({Kind::Sp, 0});
    } else if (value >= 0 && value < 16) {
        EditValue({Kind::Register, static_cast<std::uint16_t>(value)});
    }
}

void TMainForm::LBMemoDoubleClick(const QModelIndex& index) {
    if (index.isValid()) {
        EditValue(
            {MachineSession::EditTarget::Kind::Byte, static_cast<std::uint16_t>(index.row())});
    }
}

void TMainForm::EditValue(MachineSession::EditTarget target) {
    // With the run commands: a value changed under a run, or with nothing loaded, could not be
    // stepped back.
    if (!TBPlaySingle->isEnabled()) {
        return;
    }
    TBPauseClick();
    m_buffers->TakeTyped();
    const QString what = QString::fromStdString(target.Name());
    const std::optional<QString> answer = m_dialogs.ValueInput.AskValue(
        what, QString::fromStdString(HexDigits(m_session.ValueOf(target), target.Digits())),
        target.Digits());
    if (!answer) {
        return;
    }
    const std::optional<std::uint16_t> value =
        MachineSession::ParseEditedValue(answer->toStdString(), target);
    if (!value) {
        ReportError(QStringLiteral("\"%1\" non è un valore per %2: scrivere da 1 a %3 cifre "
                                   "esadecimali (0-9, A-F).")
                        .arg(*answer, what, QString::number(target.Digits())));
        return;
    }
    m_session.Edit(target, *value);
    RefreshMachineView();
    if (target.kind == MachineSession::EditTarget::Kind::Pc) {
        SelectPCRow();
    }
    ShowRunStatus();
    UpdateStepBackButton();
}

void TMainForm::Vaiallindirizzo1Click() {
    const std::optional<QString> answer = m_dialogs.AddrInput.AskAddress();
    if (!answer) {
        return;
    }
    const std::string text = answer->toLatin1().toStdString();
    const std::optional<int> address = ParseHexInteger(text);
    if (!address) {
        ReportError(QString::fromStdString(HexConversionError(text)));
        return;
    }
    GoToAddress(*address);
}

void TMainForm::ToolButton1Click() {
    m_dialogs.About.exec();
}

QString HelpDocument(const QString& programDir) {
    // "help.pdf" of the current directory first, as always; then the manual that ships with the
    // program, beside it in the build or in share/doc/tarvix once installed.
    const QString name = QStringLiteral("help.pdf");
    const QStringList candidates = {name, QDir(programDir).filePath(name),
                                    QDir(programDir).filePath("../share/doc/tarvix/" + name)};
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            return QFileInfo(candidate).absoluteFilePath();
        }
    }
    return name;
}

void TMainForm::ToolButton4Click() {
    const QString manual = HelpDocument(m_programDir);
    if (!m_dialogs.About.ShellOpen(manual) && QFileInfo::exists(manual)) {
        ReportNoViewer(manual);
    }
}

void TMainForm::ReportNoViewer(const QString& manual) {
    // A manual that nothing can open is named, so that the student can find it another way.
    ReportError(QStringLiteral("Nessun programma di questo computer sa aprire il manuale:\n") +
                QDir::toNativeSeparators(manual));
}

}  // namespace tarvix
