// Run control, the listing's navigation with its breakpoints and bookmarks, about and help.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "core/hex_text.h"
#include "dialogs/aboutdlg.h"
#include "dialogs/dlgaddrinput.h"
#include "image/listing_model.h"
#include "window/main_form.h"

namespace tarvix {

void TMainForm::TBPlaySingleClick() {
    ExecuteStep();
}

void TMainForm::TBPlayClick() {
    ExecuteStep();
    TBPause->setEnabled(true);
    ShowSpeedControls(true);
    ComboBox1Change();
    Timer1->start();
}

void TMainForm::TBPauseClick() {
    Timer1->stop();
    TBPause->setEnabled(false);
    ShowSpeedControls(false);
}

void TMainForm::TBStopClick() {
    TBPauseClick();
    m_state.PC = m_state.StartAddress;
    GoToAddress(m_state.PC);
    RefreshMachineView();
}

void TMainForm::Timer1Timer() {
    if (IsBreakpoint(SelectedRow())) {
        TBPauseClick();
        return;
    }
    ExecuteStep();
}

void TMainForm::ComboBox1Change() {
    const int item = ComboBox1->currentIndex();
    if (item >= 0 && item < static_cast<int>(std::size(kSpeedIntervals))) {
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
    if (address < 0 || address >= m_listing.RowCount()) {
        LBMemo->clearSelection();
        LBMemo->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex row = m_model->index(address);
    LBMemo->setCurrentIndex(row);
    LBMemo->scrollTo(row, QAbstractItemView::PositionAtTop);
}

void TMainForm::BreakPointToggle1Click() {
    m_breakpoints.Toggle(SelectedRow());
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
    m_breakpoints.Clear();
    for (QAction* entry : VaialSegnalibro1->actions()) {
        VaialSegnalibro1->removeAction(entry);
        if (entry->menu() != nullptr) {
            entry->menu()->deleteLater();
        }
    }
    LBMemo->viewport()->update();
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
    // A manual that nothing can open is named, so that the student can find it another way.
    if (!m_dialogs.About.ShellOpen(manual) && QFileInfo::exists(manual)) {
        ReportError(QStringLiteral("Nessun programma di questo computer sa aprire il manuale:\n") +
                    QDir::toNativeSeparators(manual));
    }
}

}  // namespace tarvix
