#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "editor/source_tokens.h"

using namespace tarvix;

namespace {

using K = SourceTokenKind;
using Spelled = std::vector<std::pair<K, std::string>>;

// The tokens as kinds and the text each covers, so a table row reads like the line.
Spelled Spell(std::string_view line) {
    Spelled out;
    for (const SourceToken& t : TokenizeSourceLine(line)) {
        out.emplace_back(t.kind, std::string(line.substr(t.start, t.length)));
    }
    return out;
}

struct Case {
    const char* line;
    Spelled expected;
};

void ExpectTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(Spell(c.line), c.expected) << "line: " << c.line;
    }
}

}  // namespace

TEST(SourceTokens, EachKindWhereTheAssemblerReadsIt) {
    ExpectTable({
        {"INIZIO: LDI     0, R1           ; R1 := 0",
         {{K::Label, "INIZIO:"},
          {K::Operation, "LDI"},
          {K::Number, "0"},
          {K::Register, "R1"},
          {K::Comment, "; R1 := 0"}}},
        {"        halt", {{K::Operation, "halt"}}},
        {"A: b :  BYTE    0FF, -#12, 'x'",
         {{K::Label, "A:"},
          {K::Label, "b :"},
          {K::Directive, "BYTE"},
          {K::Number, "0FF"},
          {K::Number, "#12"},
          {K::String, "'x'"}}},
        {"N       EQU     FINE - $ + 2",
         {{K::Label, "N"}, {K::Directive, "EQU"}, {K::Number, "2"}}},
        {"        LDB     (R1), r15",
         {{K::Operation, "LDB"}, {K::Register, "R1"}, {K::Register, "r15"}}},
        {"CICLO:", {{K::Label, "CICLO:"}}},
        {"; solo un commento", {{K::Comment, "; solo un commento"}}},
        {"", {}},
    });
}

TEST(SourceTokens, QuotesHideSemicolonsAndQuotes) {
    ExpectTable({
        {"MSG:    STRING  \"Ciao; \"\"mondo\"\"\" ; fine",
         {{K::Label, "MSG:"},
          {K::Directive, "STRING"},
          {K::String, "\"Ciao; \"\"mondo\"\"\""},
          {K::Comment, "; fine"}}},
        {"        LDIB    ';', R2",
         {{K::Operation, "LDIB"}, {K::String, "';'"}, {K::Register, "R2"}}},
        {"        LDIB    ''', R2",
         {{K::Operation, "LDIB"}, {K::String, "'''"}, {K::Register, "R2"}}},
        {"        LDIB    '\xE8', R2",
         {{K::Operation, "LDIB"}, {K::String, "'\xE8'"}, {K::Register, "R2"}}},
        // Not closed: the assembler reads the rest of the line as the text, so does the colour.
        {"        STRING  \"aperta ; niente commento",
         {{K::Directive, "STRING"}, {K::String, "\"aperta ; niente commento"}}},
    });
}

TEST(SourceTokens, WhatTheAssemblerRejectsStaysPlain) {
    ExpectTable({
        // An unknown operation, a label without ':' and an operation out of place.
        {"        MOVE    R1, R2", {{K::Register, "R1"}, {K::Register, "R2"}}},
        {"LOOP ADD R1, R2", {{K::Register, "R1"}, {K::Register, "R2"}}},
        // Names that only look like registers or numbers.
        {"        LDI     R16, R01", {{K::Operation, "LDI"}}},
        {"        LDI     FF, R1", {{K::Operation, "LDI"}, {K::Register, "R1"}}},
        // A bad number or character is passed over and the rest of the line still coloured.
        {"        LDI     12G, R1 ; x",
         {{K::Operation, "LDI"}, {K::Register, "R1"}, {K::Comment, "; x"}}},
        {"        LDI     $FF, R1", {{K::Operation, "LDI"}, {K::Register, "R1"}}},
        {"        LDI     \xE8, R1 ; x",
         {{K::Operation, "LDI"}, {K::Register, "R1"}, {K::Comment, "; x"}}},
        {"        LDI     100000, R1", {{K::Operation, "LDI"}, {K::Register, "R1"}}},
        {"X\xE8: INC R1", {{K::Register, "R1"}}},
    });
}
