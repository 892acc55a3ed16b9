#pragma once

// Each runs one QtTest class and returns its number of failures.
int RunMessageDialogTests(int argc, char** argv);
int RunInputDialogTests(int argc, char** argv);
int RunAboutDialogTests(int argc, char** argv);
int RunGlyphTests(int argc, char** argv);
