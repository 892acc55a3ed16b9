// The zoom: every font and size of the window from one percentage, the window as built at 100%.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <iterator>

#include "display/buffer_box.h"
#include "display/register_panel.h"
#include "image/listing_delegate.h"
#include "resources/fonts.h"
#include "resources/glyphs.h"
#include "window/label_values_view.h"
#include "window/main_form.h"
#include "window/zoom.h"

namespace tarvix {

namespace {

// The column names start where the rows' text does, past the breakpoint disc.
constexpr int kListingHeaderIndent = 21;
constexpr QSize kUnzoomedWindow(852, 615);

}  // namespace

int NextZoom(int percent, int direction) {
    if (direction > 0) {
        const auto* next = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), percent);
        return next != std::end(kZoomSteps) ? *next : kLargestZoom;
    }
    const auto* at = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), percent);
    return at != std::begin(kZoomSteps) ? *(at - 1) : kUnzoomed;
}

int TMainForm::Zoomed(int pixels) const {
    return qRound(pixels * m_zoom / 100.0);
}

void TMainForm::SetZoom(int percent) {
    percent = std::clamp(percent, kUnzoomed, kLargestZoom);
    if (percent == m_zoom) {
        return;
    }
    if (m_zoom == kUnzoomed) {
        m_unzoomedSize = size();
    }
    m_zoom = percent;
    ApplyZoom();
    if (m_zoom == kUnzoomed) {
        resize(m_unzoomedSize.expandedTo(minimumSize()));
    } else {
        resize(size().expandedTo(minimumSize()));
    }
    KeepOnScreen();
}

void TMainForm::KeepOnScreen() {
    if (screen() == nullptr || !isVisible()) {
        return;
    }
    // A window grown past the screen's edge is moved back, its title bar first.
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    QPoint at = frame.topLeft();
    at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - frame.width())));
    at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - frame.height())));
    if (at != frame.topLeft()) {
        move(at);
    }
}

void TMainForm::ApplyZoom() {
    const qreal scale = m_zoom / 100.0;
    // The window's own font reaches the tabs, the tool bar's label and list, the status bar and
    // the dialogs opened over the window; at 100% it is inherited as without a zoom.
    if (m_zoom == kUnzoomed) {
        setFont(QFont());
    } else {
        QFont font = QApplication::font();
        if (font.pixelSize() > 0) {
            font.setPixelSize(qRound(font.pixelSize() * scale));
        } else {
            font.setPointSizeF(font.pointSizeF() * scale);
        }
        setFont(font);
    }

    ToolBar1->setIconSize(QSize(Zoomed(16), Zoomed(16)));
    // The buttons are widgets of their own in the bar, which tells only the buttons it makes for
    // actions of a new icon size: each is told here, so that start-up and Ctrl+0 agree.
    for (QToolButton* button : ToolBar1->findChildren<QToolButton*>()) {
        button->setIconSize(ToolBar1->iconSize());
    }
    ToolBar1->setFixedHeight(Zoomed(33));
    for (QWidget* gap : ToolBar1->findChildren<QWidget*>()) {
        const QVariant width = gap->property(kUnzoomedWidth);
        if (width.isValid()) {
            gap->setFixedWidth(Zoomed(width.toInt()));
        }
    }
    ComboBox1->setFixedWidth(Zoomed(145));

    Memo->setFont(FixedFont(13, scale));
    Memo->setTabStopDistance(Memo->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);

    Label49->setFont(FixedFont(16, scale));
    Label49->resize(Label49->sizeHint());
    m_listingHeader->setFixedHeight(Label49->height());
    PlaceListingHeader();
    LBMemo->setFont(FixedFont(16, scale));
    m_listingDelegate->SetScale(scale, BreakpointGlyph(Zoomed(16)));

    m_rightPanel->setFixedWidth(Zoomed(RegisterPanel::kWidth));
    // Room for the scroll bar that a zoom may need, so that it never covers the panel.
    const int scrollBar =
        m_zoom == kUnzoomed ? 0 : m_rightScroll->verticalScrollBar()->sizeHint().width();
    m_rightScroll->setFixedWidth(Zoomed(RegisterPanel::kWidth) + scrollBar);
    Panel->SetScale(scale);
    Variabili->SetScale(scale);
    for (QLabel* label : m_bufferLabels) {
        label->setFont(FixedFont(16, scale));
    }
    for (BufferBox* memo : {Memo1, Memo2}) {
        memo->setFont(FixedFont(13, scale));
        memo->setFixedHeight(Zoomed(38 + 14));
    }
    StatusBar1->setFixedHeight(Zoomed(26));

    QSize least(Zoomed(kUnzoomedWindow.width()), Zoomed(kUnzoomedWindow.height()));
    if (m_zoom != kUnzoomed && screen() != nullptr) {
        // Larger than the screen would put the window's edges out of reach; the frame is
        // allowed for, and the right-hand panel scrolls instead.
        const QSize frame = frameGeometry().size() - geometry().size();
        least = least.boundedTo(screen()->availableGeometry().size() - frame);
    }
    setMinimumSize(least);
}

void TMainForm::PlaceListingHeader() {
    Label49->move(Zoomed(kListingHeaderIndent) - LBMemo->horizontalScrollBar()->value(), 0);
}

bool TMainForm::ZoomKey(const QKeyEvent& event) {
    // Ctrl with + or =, -, 0, on the main keys or the keypad; Shift is how some layouts type +.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::ControlModifier) {
        return false;
    }
    switch (event.key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            SetZoom(NextZoom(m_zoom, +1));
            return true;
        case Qt::Key_Minus:
            SetZoom(NextZoom(m_zoom, -1));
            return true;
        case Qt::Key_0:
            SetZoom(kUnzoomed);
            return true;
        default:
            return false;
    }
}

bool TMainForm::ZoomWheel(QObject* watched, const QWheelEvent& event) {
    if (!event.modifiers().testFlag(Qt::ControlModifier) ||
        (watched != Memo->viewport() && watched != LBMemo->viewport())) {
        return false;
    }
    // A wheel notch is 120; touchpads send less at a time, which adds up to a step.
    m_wheelZoom += event.angleDelta().y();
    while (m_wheelZoom >= 120) {
        m_wheelZoom -= 120;
        SetZoom(NextZoom(m_zoom, +1));
    }
    while (m_wheelZoom <= -120) {
        m_wheelZoom += 120;
        SetZoom(NextZoom(m_zoom, -1));
    }
    return true;
}

}  // namespace tarvix
