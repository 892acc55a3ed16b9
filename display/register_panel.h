#pragma once

#include <QWidget>
#include <array>
#include <utility>
#include <vector>

#include "core/machine_state.h"
#include "display/panel_state.h"

class QAction;
class QLabel;

namespace tarvix {

// The register and flag panel: the upper part of the main window's right-hand panel. It only
// reads the machine, clears its ChangeMarks and remembers what it showed last.
class RegisterPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 324;
    static constexpr int kHeight = 400;
    // What ValueDoubleClicked says besides R0-R15's 0-15.
    static constexpr int kPcValue = 16;
    static constexpr int kSpValue = 17;

    explicit RegisterPanel(MachineState& state, QWidget* parent = nullptr);

    void RefreshMachineView();
    void RefreshSpecialRegisters();
    void RefreshGeneralRegisters();
    void RefreshFlags();
    void ResetChangeMarks();

    // The compile and close commands set the previous SP together with SP.
    LastShownValues& LastShown() { return m_last; }

    // The whole panel, font, frames and labels, enlarged by scale (1 as built), for the window's
    // zoom.
    void SetScale(qreal scale);
    // The labels in the colours of the theme now on (see resources/theme.h).
    void ThemeChanged();

    // R0-R15's decimal column signed or not; the panel's context menu toggles it ("Decimali con
    // segno"), off as built.
    void SetSignedDecimals(bool on);
    bool SignedDecimals() const { return m_content.signedDecimal; }
    QAction* SignedDecimalsAction() const { return m_signedAction; }

signals:
    // A double-click on a register's value: 0-15, kPcValue or kSpValue.
    void ValueDoubleClicked(int value);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QLabel* AddLabel(const QString& name, const QString& text, int left, int top, int chars);
    // Copies m_content to the labels, touching only those whose text or colour differs.
    void ShowContent();

    MachineState& m_state;
    QAction* m_signedAction = nullptr;
    LastShownValues m_last;
    PanelContent m_content;
    // What the labels show now, in the order pc, ir, sp, flags Z N C V, R0-R15.
    static constexpr int kValueLabels = 23;
    std::array<QLabel*, kValueLabels> m_labels{};
    std::array<QLabel*, 2> m_headers{};
    std::array<PanelLabel, kValueLabels> m_shown;
    // Every frame and label where it lies at scale 1.
    std::vector<std::pair<QWidget*, QRect>> m_placed;
};

}  // namespace tarvix
