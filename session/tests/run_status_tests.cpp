/*
 * Checks that RunStatusText turns a run status, an address and a count of instructions into the
 * status text: the address as four uppercase hex digits, None as an empty text, and, for a paused,
 * halted, breakpoint or stepped-back machine, the count appended with a singular word for one.
 */
#include <gtest/gtest.h>

#include "session/run_status.h"

namespace tarvix {
namespace {

TEST(RunStatusTest, EachStatusSaysWhereTheMachineIs) {
    struct Case {
        RunStatus status;
        std::uint16_t address;
        const char* text;
        // Left at 0 in the first seven cases, which therefore expect no count in their text.
        std::uint64_t executed = 0;
    };
    const Case cases[] = {
        {RunStatus::None, 0x1234, ""},
        {RunStatus::Running, 0x1234, "In esecuzione"},
        {RunStatus::Paused, 0x001A, "In pausa a 001A"},
        {RunStatus::AtBreakpoint, 0xFFFF, "Fermo al breakpoint a FFFF"},
        {RunStatus::Halted, 0x000A, "Terminato dall'HALT a 000A"},
        {RunStatus::SteppedBack, 0x0000, "Tornato indietro a 0000"},
        {RunStatus::NotCompiled, 0x0000, "Da compilare (F5)"},
        // The count where the machine stands still, once there is one.
        {RunStatus::Halted, 0x0015, "Terminato dall'HALT a 0015 dopo 536 istruzioni", 536},
        {RunStatus::Paused, 0x0002, "In pausa a 0002 dopo 1 istruzione", 1},
        {RunStatus::AtBreakpoint, 0x000C, "Fermo al breakpoint a 000C dopo 12 istruzioni", 12},
        {RunStatus::SteppedBack, 0x0000, "Tornato indietro a 0000 dopo 99 istruzioni", 99},
        {RunStatus::Running, 0x1234, "In esecuzione", 1000},
        {RunStatus::NotCompiled, 0x0000, "Da compilare (F5)", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunStatusText(c.status, c.address, c.executed), c.text);
    }
}

}  // namespace
}  // namespace tarvix
