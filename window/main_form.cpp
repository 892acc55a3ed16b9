// Start-up, the keys the window sees first, and the step cycle.
#include "window/main_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QListView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

#include "dialogs/aboutdlg.h"
#include "display/register_panel.h"
#include "image/listing_model.h"
#include "window/check_run.h"
#include "window/label_values_view.h"

namespace tarvix {

namespace {

// Rows kept in view after PC's row while stepping and running.
constexpr int kRowsShownAfterPC = 4;

}  // namespace

QString RecoveryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/recovery");
}

TMainForm::TMainForm(MachineSession& session, Dialogs dialogs, QWidget* parent)
    : QMainWindow(parent),
      m_session(session),
      m_state(session.State()),
      m_dialogs(dialogs),
      m_recovery(std::make_unique<RecoveryFile>(RecoveryFolder())) {
    CreateWidgets();
    ConnectWidgets();
    CreateThemeMenu();
    m_buffers = std::make_unique<BufferBoxes>(m_session.Buffers(), *Memo1, *Memo2);
    m_session.SetHaltListener([this] { HaltExecuted(); });
}

TMainForm::~TMainForm() {
    // A check's thread posts to this window: it ends first.
    m_checkRun.reset();
    qApp->removeEventFilter(this);
    // The dock hides while the children go, after this window has stopped being one.
    Variabili1->disconnect(this);
    DockVariabili->disconnect(this);
    RestoreSystemTheme();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        if (QScreen* screen = this->screen()) {
            move(screen->availableGeometry().center() - frameGeometry().center() + pos());
        }
        // After the window is on screen, so that the About box opens over it.
        QTimer::singleShot(0, this, &TMainForm::FormShow);
    }
}

void TMainForm::FormShow() {
    PageControl1->setCurrentIndex(0);
    ComboBox1->setCurrentIndex(0);
    m_programDir = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    if (!m_programDir.endsWith(QDir::separator())) {
        m_programDir += QDir::separator();
    }
    ResetStartUpRegisters(m_state);
    m_state.StartAddress = m_state.PC;
    m_session.Breakpoints().Clear();
    Panel->ResetChangeMarks();
    Panel->RefreshMachineView();
    m_dialogs.About.exec();
    OfferRecovery();
    Memo->setFocus();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // A key reaches this window's focused control first, or the window itself when no control
        // has the focus, and then each parent that ignores it: only that first delivery counts.
        // The window's own focus is asked, not the application's: without a window manager the
        // window gets keys without ever being the active one.
        QWidget* first = focusWidget() != nullptr ? focusWidget() : this;
        if (watched == first) {
            const auto& key = *static_cast<QKeyEvent*>(event);
            if (CommandKey(key)) {
                return true;
            }
            FormKeyDown(key.key());
        }
    } else if (event->type() == QEvent::Wheel &&
               ZoomWheel(watched, *static_cast<QWheelEvent*>(event))) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainForm::CommandKey(const QKeyEvent& event) {
    if (ZoomKey(event)) {
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // Find and go to line are the editor's own shortcuts. A key press comes here only where they
    // did not fire: a window without a window manager gets keys without being the active one.
    const bool inEditor = focusWidget() == Memo || Memo->isAncestorOf(focusWidget());
    if (inEditor && modifiers == Qt::ControlModifier && event.key() == Qt::Key_F) {
        Memo->ShowFind();
        return true;
    }
    if (inEditor && modifiers == Qt::ControlModifier && event.key() == Qt::Key_G) {
        Memo->GoToLine();
        return true;
    }
    // The runs toward a goal; nothing while the run buttons are off.
    if (event.key() == Qt::Key_F10 && (modifiers & ~Qt::ShiftModifier) == 0) {
        if (modifiers & Qt::ShiftModifier) {
            StepOutClick();
        } else {
            StepOverClick();
        }
        return true;
    }
    if (event.key() == Qt::Key_F4 && modifiers == Qt::NoModifier) {
        RunToCursorClick();
        return true;
    }
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && event.key() == Qt::Key_L) {
        Variabili1->trigger();
        return true;
    }
    // The source commands, as their buttons: nothing while a button is disabled.
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && event.key() == Qt::Key_S) {
        Salvaconnome1Click();
        return true;
    }
    QToolButton* button = nullptr;
    if (modifiers == Qt::ControlModifier) {
        switch (event.key()) {
            case Qt::Key_O:
                button = TBOpen;
                break;
            case Qt::Key_S:
                button = TBSave;
                break;
            case Qt::Key_T:
                button = TBVerifica;
                break;
            case Qt::Key_W:
            case Qt::Key_N:  // a new text: the close command's questions, then an empty editor
                button = TBClose;
                break;
            default:
                break;
        }
    } else if (modifiers == Qt::NoModifier && event.key() == Qt::Key_F5) {
        button = TBCompile;
    }
    if (button == nullptr) {
        return false;
    }
    button->click();  // does nothing on a disabled button
    return true;
}

bool TMainForm::FormKeyDown(int key) {
    // Any modifier acts the same, the key is not consumed, and the buttons' state does not matter.
    if (key == Qt::Key_F8) {
        TBPlaySingleClick();
    } else if (key == Qt::Key_F7) {
        TBStepBackClick();
    } else if (key == Qt::Key_F9) {
        TBPlayClick();
    } else {
        return false;
    }
    return true;
}

void TMainForm::HaltExecuted() {
    TBPauseClick();
}

void TMainForm::ExecuteStep() {
    m_buffers->TakeTyped();
    m_session.Step();
    RefreshMachineView();
    SelectPCRow();
    UpdateStepBackButton();
}

void TMainForm::SelectPCRow() {
    const int rows = m_session.Listing().RowCount();
    if (m_state.PC < rows) {
        // The next instructions stay in sight below PC's row, not cut off at the bottom edge.
        const int ahead = std::min<int>(m_state.PC + kRowsShownAfterPC, rows - 1);
        LBMemo->scrollTo(m_model->index(ahead), QAbstractItemView::EnsureVisible);
        const QModelIndex row = m_model->index(m_state.PC);
        LBMemo->setCurrentIndex(row);
        LBMemo->scrollTo(row, QAbstractItemView::EnsureVisible);
    }
}

void TMainForm::RefreshMachineView() {
    Panel->RefreshMachineView();
    if (DockVariabili->isVisible()) {
        Variabili->Refresh();
    }
    m_buffers->Show();
    ShowRunStatus();
    ShowExecutionLine();
}

}  // namespace tarvix
