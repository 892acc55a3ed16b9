/*
 * Tests MachineState's address stepping, word layout and start-up reset, then steps a Machine one
 * instruction at a time through the fixture. Instructions are poked as little-endian words: the
 * low byte holds register fields a (high nibble) and b (low nibble) or a branch displacement, and
 * the high byte holds the opcode. Wide operands follow the word, low byte first. Each test checks
 * registers, flags, PC, SP and the rows the observer was asked to rebuild, with memory treated as
 * a ring of addresses.
 */
#include "core/tests/machine_fixture.h"

namespace tarvix {
namespace {

TEST(MachineStateTest, AddressStepRulesRing) {
    MachineState s;
    struct Step {
        std::uint16_t before, pcAfter, spUpAfter, spDownAfter;
    };
    // The rows expect PC stepping past FFFF to land on 0001 while from FFFE it lands on 0000. SP
    // moving up from FFFF reaches 0000, and SP moving down from 0000 reaches FFFE.
    for (const Step& c :
         {Step{0xFFFE, 0x0000, 0x0000, 0xFFFD}, Step{0xFFFF, 0x0001, 0x0000, 0xFFFE},
          Step{0x0000, 0x0001, 0x0001, 0xFFFE}, Step{0x1234, 0x1235, 0x1235, 0x1233}}) {
        s.PC = s.SP = c.before;
        s.IncrementPC();
        EXPECT_EQ(s.PC, c.pcAfter) << std::hex << c.before;
        s.IncrementSP();
        EXPECT_EQ(s.SP, c.spUpAfter) << std::hex << c.before;
        s.SP = c.before;
        s.DecrementSP();
        EXPECT_EQ(s.SP, c.spDownAfter) << std::hex << c.before;
    }
}

TEST(MachineStateTest, WordsAreLittleEndianAndWrapAtTheTop) {
    MachineState s;
    s.WriteWord(0x1234, 0xABCD);
    EXPECT_EQ(s.Memory[0x1234], 0xCD);
    EXPECT_EQ(s.Memory[0x1235], 0xAB);
    // A word at FFFF puts its high byte at 0000, and ReadWord at FFFF reads it back from there.
    s.WriteWord(0xFFFF, 0x1122);
    EXPECT_EQ(s.Memory[0xFFFF], 0x22);
    EXPECT_EQ(s.Memory[0x0000], 0x11);
    EXPECT_EQ(s.ReadWord(0xFFFF), 0x1122);
}

// Exactly PC, IR and SP; the rest of the machine stays as it was.
TEST(MachineStateTest, StartUpResetTouchesOnlyPcIrAndSp) {
    MachineState s;
    s.Memory.fill(0x55);
    s.R.fill(0x1234);
    s.PC = 0x0100;
    s.SP = 0x0010;
    s.IR = 0xABCD;
    s.OperandWord = 0x4321;
    s.Z = s.N = s.C = s.V = true;
    s.ChangeMarks.fill(true);
    s.InputAvailable = true;
    s.StartAddress = 0x0100;
    // A full copy is taken so that every field the reset must not touch can be compared
    // afterwards.
    const MachineState before = s;

    ResetStartUpRegisters(s);
    EXPECT_EQ(s.PC, 0);
    EXPECT_EQ(s.IR, 0);
    EXPECT_EQ(s.SP, 0xF000);
    EXPECT_EQ(s.Memory, before.Memory);
    EXPECT_EQ(s.R, before.R);
    EXPECT_EQ(s.OperandWord, before.OperandWord);
    EXPECT_TRUE(s.Z && s.N && s.C && s.V);
    EXPECT_EQ(s.ChangeMarks, before.ChangeMarks);
    EXPECT_TRUE(s.InputAvailable);
    EXPECT_EQ(s.StartAddress, before.StartAddress);
}

using MachineTest = MachineFixture;

TEST_F(MachineTest, FetchReadsLowByteFirstAndWrapsAtFFFE) {
    // Bytes 12 34 at address 0 form IR 0x3412, and PC advances past both bytes.
    Poke(0, {0x12, 0x34});
    machine.FetchInstruction();
    EXPECT_EQ(state.IR, 0x3412);
    EXPECT_EQ(state.PC, 2);

    // A LoadImmediateWord whose word straddles the end: bytes at FFFE, 0000, then the operand.
    state.Memory[0xFFFE] = 0x30;
    Poke(0, {0x10, 0xCD, 0xAB});
    state.PC = 0xFFFE;
    machine.Step();
    EXPECT_EQ(state.R[3], 0xABCD);
    // PC runs FFFE, 0000, 0001 during the fetch, then 0002 and 0003 while the operand CD AB is
    // read, giving R3 = 0xABCD.
    EXPECT_EQ(state.PC, 3);
}

TEST_F(MachineTest, StepOverZeroMemoryOnlyMovesPc) {
    MachineState before = state;
    // Zero memory fetches IR 0. The test expects only PC to advance by the two fetched bytes, with
    // no memory change and no row rebuilt.
    machine.Step();
    EXPECT_EQ(state.PC, 2);
    EXPECT_EQ(state.IR, 0);
    EXPECT_EQ(state.Memory, before.Memory);
    EXPECT_TRUE(rebuilt.empty());
}

TEST_F(MachineTest, PushThenPopCopiesThroughTheUpwardStack) {
    state.SP = 0xF000;
    state.R[1] = 0xBEEF;
    // 0x0810 is opcode 08 with a = 1, and 0x0920 is opcode 09 with a = 2.
    Poke(0, {0x10, 0x08, 0x20, 0x09});  // PUSH R1; POP R2
    machine.Step();
    EXPECT_EQ(state.SP, 0xF002);
    EXPECT_EQ(state.Memory[0xF000], 0xEF);
    EXPECT_EQ(state.Memory[0xF001], 0xBE);
    // The push writes the low byte at SP and then the high byte, rebuilding each row, and SP rises
    // by two.
    EXPECT_EQ(rebuilt, (std::vector<std::uint16_t>{0xF000, 0xF001}));
    machine.Step();
    EXPECT_EQ(state.SP, 0xF000);
    EXPECT_EQ(state.R[2], 0xBEEF);
    EXPECT_TRUE(state.ChangeMarks[2]);
    // The pop reads the bytes back from below SP. 0xBEEF has its top bit set, so N is the only
    // flag set.
    EXPECT_EQ(Flags(state), ".N..");
}

TEST_F(MachineTest, StackWrapsRoundTheRing) {
    state.SP = 0xFFFE;
    state.R[1] = 0x0102;
    Poke(0, {0x10, 0x08});  // PUSH R1 writes FFFE and 0000
    machine.Step();
    // SP goes FFFE, 0000, 0001 by the stepping rule tested above, and the rows rebuilt follow the
    // same path.
    EXPECT_EQ(state.SP, 0x0001);
    EXPECT_EQ(state.Memory[0xFFFE], 0x02);
    EXPECT_EQ(state.Memory[0x0000], 0x01);
    EXPECT_EQ(rebuilt, (std::vector<std::uint16_t>{0xFFFE, 0x0000}));
}

TEST_F(MachineTest, StoresRebuildTheRowsTheyWrite) {
    state.R[1] = 0xABCD;
    state.R[2] = 0xFFFF;
    Poke(0, {0x10, 0x22, 0x00, 0x90,  // ST R1, 9000
             0x10, 0x23, 0x10, 0x90,  // STB R1, 9010
             0x12, 0x32});            // ST R1, (R2): wraps to 0000
    machine.Step();
    machine.Step();
    EXPECT_EQ(state.ReadWord(0x9000), 0xABCD);
    EXPECT_EQ(state.Memory[0x9010], 0xCD);
    // The byte store writes only the low byte 0xCD and leaves 9011 alone.
    EXPECT_EQ(state.Memory[0x9011], 0x00);
    machine.Step();
    EXPECT_EQ(state.Memory[0xFFFF], 0xCD);
    EXPECT_EQ(state.Memory[0x0000], 0xAB);
    // A word store rebuilds address and address + 1, so a store at FFFF rebuilds FFFF and then
    // 0000. The byte store rebuilds one row.
    EXPECT_EQ(rebuilt, (std::vector<std::uint16_t>{0x9000, 0x9001, 0x9010, 0xFFFF, 0x0000}));
}

TEST_F(MachineTest, LoadsReadHighAddressesAndByteLoadsKeepN) {
    state.WriteWord(0x9000, 0x8001);
    state.R[2] = 0x9000;
    state.N = true;
    Poke(0, {0x10, 0x20, 0x00, 0x90,  // LD 9000, R1
             0x32, 0x31});            // LDB (R2), R3
    machine.Step();
    EXPECT_EQ(state.R[1], 0x8001);
    // 0x8001 is nonzero with its top bit set, so only N is set.
    EXPECT_EQ(Flags(state), ".N..");
    state.Memory[0x9000] = 0;
    machine.Step();
    EXPECT_EQ(state.R[3], 0);
    // The byte load sets Z from the zero byte and leaves N as the word load set it.
    EXPECT_EQ(Flags(state), "ZN..");
}

TEST_F(MachineTest, CallAndReturn) {
    state.SP = 0xF000;
    // Opcode C8 with operand 0x0200. The operand ends at 0103, so the return address 0x0104 is
    // pushed low byte first at F000.
    Poke(0x0100, {0x00, 0xC8, 0x00, 0x02});
    Poke(0x0200, {0x00, 0xC9});
    state.PC = 0x0100;
    machine.Step();
    EXPECT_EQ(state.PC, 0x0200);
    EXPECT_EQ(state.Memory[0xF000], 0x04);
    EXPECT_EQ(state.Memory[0xF001], 0x01);
    EXPECT_EQ(rebuilt, (std::vector<std::uint16_t>{0xF000, 0xF001}));
    machine.Step();
    EXPECT_EQ(state.PC, 0x0104);
    EXPECT_EQ(state.SP, 0xF000);
}

TEST_F(MachineTest, HaltStaysOnItselfAndTellsTheObserver) {
    struct Case {
        std::uint16_t at;
        std::uint16_t pcAfter;
    };
    // Straddling halts come back to their own first byte; one at FFFF was fetched from FFFF and
    // 0001, so PC - 2 is 0000.
    for (Case c :
         {Case{0x0010, 0x0010}, Case{0xFFFD, 0xFFFD}, Case{0xFFFE, 0xFFFE}, Case{0xFFFF, 0x0000}}) {
        state.Memory.fill(0);
        state.Memory[c.at] = 0x00;
        // The opcode byte goes where the second fetch reads: 0001 after FFFF, 0000 after FFFE,
        // otherwise the next address.
        state.Memory[static_cast<std::uint16_t>(c.at == 0xFFFF   ? 1
                                                : c.at == 0xFFFE ? 0
                                                                 : c.at + 1)] = 0xCF;
        state.PC = c.at;
        halts = 0;
        machine.Step();
        EXPECT_EQ(state.PC, c.pcAfter) << std::hex << c.at;
        EXPECT_EQ(halts, 1);
        // A halt at FFFF comes back to 0000 rather than to itself, so the repeat check is skipped
        // for it.
        if (c.at != 0xFFFF) {
            machine.Step();
            EXPECT_EQ(state.PC, c.pcAfter) << "again at " << std::hex << c.at;
            EXPECT_EQ(halts, 2);
        }
    }
}

TEST_F(MachineTest, BranchTargetsComeBackIntoTheRing) {
    struct Case {
        std::uint16_t at;
        std::uint8_t displacement;
        std::uint16_t pcAfter;
    };
    // Below 0: + FFFF; above FFFF: - FFFF.
    for (Case c : {Case{0x0000, 0x80, 0xFF81}, Case{0xFFF0, 0x7F, 0x0072},
                   Case{0xFFFD, 0x02, 0x0002}, Case{0x0010, 0xF0, 0x0002}}) {
        // The signed displacement is added to PC after the fetch. At 0000 with 0x80, PC is 0002
        // and 2 − 128 = −126, which plus FFFF gives FF81. At FFF0 with 0x7F, FFF2 + 127 = 10071,
        // which minus FFFF gives 0072.
        Poke(c.at, {c.displacement, 0xC1});
        state.PC = c.at;
        machine.Step();
        EXPECT_EQ(state.PC, c.pcAfter) << std::hex << c.at;
    }
}

TEST_F(MachineTest, InputAndOutputInstructions) {
    buffers = StringBuffers("AB\r\n");
    // Each I/O instruction is followed by a two-byte operand, so each takes four bytes and PC
    // reaches 32 after eight instructions.
    Poke(0, {0x10, 0x80, 0, 0,    // INW R1
             0x10, 0x82, 0, 0,    // OUTW R1
             0x20, 0x81, 0, 0,    // INB R2
             0x00, 0x84, 0, 0,    // TSTI
             0x20, 0x81, 0, 0,    // INB R2
             0x20, 0x81, 0, 0,    // INB R2 from the empty buffer
             0x00, 0x84, 0, 0,    // TSTI
             0x00, 0x85, 0, 0});  // TSTO
    machine.Step();
    EXPECT_EQ(state.R[1], 0x4241);
    EXPECT_EQ(state.PC, 4);
    machine.Step();
    EXPECT_EQ(buffers.Output(), "AB");
    machine.Step();
    // INB reads the CR alone, leaving "\n", so the following TSTI finds input available and sets
    // Z.
    EXPECT_EQ(state.R[2], 13);
    machine.Step();
    EXPECT_TRUE(state.Z);
    machine.Step();
    EXPECT_EQ(state.R[2], 10);
    machine.Step();
    EXPECT_EQ(state.R[2], 0);
    EXPECT_TRUE(state.ChangeMarks[2]);
    // Z is forced on so that the next TSTI must clear it, following the InputAvailable that the
    // read from the empty buffer cleared.
    state.Z = true;
    machine.Step();
    EXPECT_FALSE(state.Z);
    machine.Step();
    EXPECT_TRUE(state.Z);
    EXPECT_EQ(state.PC, 32);
}

}  // namespace
}  // namespace tarvix
