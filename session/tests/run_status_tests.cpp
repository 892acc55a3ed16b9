#include <gtest/gtest.h>

#include "session/run_status.h"

namespace tarvix {
namespace {

TEST(RunStatusTest, EachStatusSaysWhereTheMachineIs) {
    struct Case {
        RunStatus status;
        std::uint16_t address;
        const char* text;
    };
    const Case cases[] = {
        {RunStatus::None, 0x1234, ""},
        {RunStatus::Running, 0x1234, "In esecuzione"},
        {RunStatus::Paused, 0x001A, "In pausa a 001A"},
        {RunStatus::AtBreakpoint, 0xFFFF, "Fermo al breakpoint a FFFF"},
        {RunStatus::Halted, 0x000A, "Terminato dall'HALT a 000A"},
        {RunStatus::SteppedBack, 0x0000, "Tornato indietro a 0000"},
        {RunStatus::NotCompiled, 0x0000, "Da compilare (F5)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunStatusText(c.status, c.address), c.text);
    }
}

}  // namespace
}  // namespace tarvix
