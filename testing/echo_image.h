#pragma once

namespace tarvix {

// An image that echoes its input until the buffer runs dry, then halts:
// 0000 INB R1 / TSTI / BZ OUT (Z set: a character came) / HALT / OUT: OUTB R1 / BR LOOP
inline constexpr char kEchoImage[] =
    "0000\r\n"
    "10 | LOOP: INB R1\r\n81 |\r\n00 |\r\n00 |\r\n"
    "00 | TSTI\r\n84 |\r\n00 |\r\n00 |\r\n"
    "02 | BZ OUT\r\nC2 |\r\n"
    "00 | HALT\r\nCF |\r\n"
    "10 | OUT: OUTB R1\r\n83 |\r\n00 |\r\n00 |\r\n"
    "EE | BR LOOP\r\nC1 |\r\n";

// Instructions the echo executes for each character: INB, TSTI, BZ, OUTB, BR.
inline constexpr int kStepsPerEcho = 5;

}  // namespace tarvix
