#pragma once

#include <QTableWidget>
#include <array>
#include <cstdint>
#include <vector>

#include "core/machine_state.h"
#include "image/listing_labels.h"

namespace tarvix {

// The "Variabili" list: each label of the program with its address and the byte and word there,
// in hexadecimal, in decimal and as a character. A value that changed since the last refresh is
// drawn in the panel's colour for a change, so that a step shows what it wrote.
class LabelValuesView : public QTableWidget {
    Q_OBJECT

public:
    explicit LabelValuesView(const MachineState& state, QWidget* parent = nullptr);

    // The rows for a newly loaded program (none without one), nothing marked.
    void SetLabels(const std::vector<ProgramLabel>& labels);
    // The values again, those that changed marked.
    void Refresh();
    // The values again, none marked: after a command that is not a step of the program.
    void RefreshUnmarked();
    void SetScale(qreal scale);
    // The colours of a value as shown and as changed.
    void SetColours(const QColor& normal, const QColor& changed);
    // Wide enough for every column.
    QSize sizeHint() const override;

private:
    void Show(bool markChanges);

    const MachineState& m_state;
    std::vector<std::uint16_t> m_addresses;
    // Per row, the byte and word shown last.
    std::vector<std::array<std::uint16_t, 2>> m_shown;
    QColor m_normal;
    QColor m_changed{255, 0, 0};
};

}  // namespace tarvix
