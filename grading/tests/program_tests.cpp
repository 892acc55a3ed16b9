#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "cli/command_line.h"
#include "grading/arguments.h"
#include "grading/class_archive.h"
#include "grading/grader.h"
#include "grading/report_text.h"
#include "grading/tests/grade_test_support.h"
#include "image/image_loader.h"
#include "testing/run_command.h"

#ifdef TARVIX_HAVE_LIBZIP
#include <zip.h>
#endif

namespace tarvix {
namespace {

using Outcome = CommandOutcome;

// The program as a teacher runs it, from the example's folder unless told another; standard
// error kept apart.
Outcome RunGrade(const std::string& arguments, const std::string& folder = TARVIX_GRADING_EXAMPLE) {
    const std::string errors = (test::TestDir() / "stderr.txt").string();
    const std::string command =
        "cd \"" + folder + "\" && \"" TARVIX_GRADE_PATH "\" " + arguments + " 2>\"" + errors + "\"";
    return RunCommand(command);
}

std::string Errors() {
    std::string text;
    ReadFileBytes(test::TestDir() / "stderr.txt", text);
    return text;
}

std::string FileText(const std::filesystem::path& path) {
    std::string text;
    ReadFileBytes(path, text);
    return text;
}

std::string Example(const std::string& name) {
    return FileText(std::filesystem::path(TARVIX_GRADING_EXAMPLE) / name);
}

std::string ReportFolder() {
    return (test::TestDir() / "example-report").string();
}

TEST(ProgramTest, GradesTheExampleClass) {
    std::filesystem::remove_all(ReportFolder());
    const Outcome outcome = RunGrade(
        "esercitazione.toml consegne/rossi consegne/bianchi "
        "consegne/verdi -j 2 -o \"" +
        ReportFolder() + "\"");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              "consegna  punti  massimo   voto\n"
              "rossi         9        9  30.00\n"
              "bianchi       7        9  23.33\n"
              "verdi         0        9   0.00\n");
    for (const char* report : {"report.csv", "report.json", "report.xml", "report.html",
                               "feedback/rossi.txt", "feedback/verdi.html"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(ReportFolder() + "/" + report)) << report;
    }
}

TEST(ProgramTest, ExitStatuses) {
    struct Case {
        std::string arguments;
        int status;
    };
    const Case cases[] = {
        {"--help", 0},
        {"--version", 0},
        {"", 1},
        {"esercitazione.toml", 1},
        {"esercitazione.toml consegne/rossi -x", 1},
        {"esercitazione.toml consegne/rossi -j 0", 1},
        {"esercitazione.toml consegne/rossi -o", 1},
        {"nessuna.toml consegne/rossi", 2},
        {"consegne/rossi/esercizio3.axx consegne/rossi", 2},
        {"esercitazione.toml consegne/rossi consegne/nessuno", 2},
        // A report folder under a file cannot be made.
        // (stderr.txt is written by the runs before this one)
        {"esercitazione.toml consegne/rossi -o \"" +
             (test::TestDir() / "stderr.txt" / "report").string() + "\"",
         3},
    };
    for (const Case& c : cases) {
        // The folder first, so that a run that grades by mistake writes nothing in the sources.
        EXPECT_EQ(RunGrade("-o \"" + ReportFolder() + "\" " + c.arguments).status, c.status)
            << c.arguments;
    }
}

// A mistyped submission is told, by name, before anything is graded or written.
TEST(ProgramTest, MissingSubmissionStopsBeforeGrading) {
    std::filesystem::remove_all(ReportFolder());
    const Outcome outcome =
        RunGrade("esercitazione.toml consegne/rossi consegne/rosi -o \"" + ReportFolder() + "\"");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(Errors().find("consegne/rosi: il file o la cartella non esiste"), std::string::npos)
        << Errors();
    EXPECT_FALSE(std::filesystem::exists(ReportFolder()));
}

// A feedback folder tarvix-grade did not write is the teacher's: refused before grading, kept.
TEST(ProgramTest, ForeignFeedbackFolderIsKept) {
    const std::string folder = ReportFolder();
    std::filesystem::remove_all(folder);
    test::TestFile("example-report/feedback/nota.pdf", "%PDF");
    const Outcome outcome = RunGrade("esercitazione.toml consegne/rossi -o \"" + folder + "\"");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(Errors().find("non è una cartella scritta da tarvix-grade"), std::string::npos)
        << Errors();
    EXPECT_EQ(FileText(folder + "/feedback/nota.pdf"), "%PDF");
    EXPECT_FALSE(std::filesystem::exists(folder + "/report.csv"));
}

// Reports that cannot be put in place: the points are still on standard output, and the
// previous set is left whole, never mixed with the new one.
TEST(ProgramTest, ReportsNotWrittenLoseNothing) {
    const std::string folder = ReportFolder();
    std::filesystem::remove_all(folder);
    ASSERT_EQ(RunGrade("esercitazione.toml consegne/rossi -o \"" + folder + "\"").status, 0);
    const std::string before = FileText(folder + "/report.csv");
    std::filesystem::remove(folder + "/report.html");
    std::filesystem::create_directories(folder + "/report.html/dentro");
    const Outcome outcome = RunGrade("esercitazione.toml consegne/bianchi -o \"" + folder + "\"");
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(outcome.out, "consegna  punti  massimo   voto\nbianchi       7        9  23.33\n");
    EXPECT_NE(Errors().find("report.html non è un file"), std::string::npos) << Errors();
    EXPECT_EQ(FileText(folder + "/report.csv"), before);
    EXPECT_TRUE(std::filesystem::exists(folder + "/feedback/rossi.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/feedback/bianchi.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/.tarvix-in-scrittura"));
}

// A glob can give a name that starts with a dash: after the suite it is a submission.
TEST(ProgramTest, DashNamesAfterTheSuite) {
    const std::filesystem::path dir = test::TestDir() / "classe";
    std::filesystem::remove_all(dir);
    test::TestFile("classe/-Nicolò De Luca.axx", Example("consegne/rossi/esercizio3.axx"));
    test::TestFile("classe/suite.toml", Example("esercitazione.toml"));
    const Outcome outcome = RunGrade("suite.toml \"-Nicolò De Luca.axx\" -o report", dir.string());
    EXPECT_EQ(outcome.status, 0) << Errors();
    EXPECT_EQ(outcome.out,
              "consegna         punti  massimo   voto\n-Nicolò De Luca      9        9  30.00\n");
    // Before the suite it could be an option mistyped: the user is told.
    EXPECT_EQ(RunGrade("\"-Nicolò De Luca.axx\" suite.toml -o report", dir.string()).status, 1);
}

// The students' copy of the suite, and the grades file: neither replaces a file of the teacher's.
TEST(ProgramTest, PublicSuiteAndGradesFile) {
    const std::filesystem::path dir = test::TestDir();
    std::filesystem::remove_all(dir / "public.toml");
    std::filesystem::remove_all(ReportFolder());
    test::TestFile("voti-docente.csv", "i miei voti\n");
    const std::string suite = "\"" + (dir / "suite.toml").string() + "\"";
    test::TestFile("suite.toml",
                   Example("esercitazione.toml") +
                       "\n[[test]]\nname = \"nascosta\"\noutput = \"SEGRETO\"\nhidden = true\n");
    const std::string publicFile = (dir / "public.toml").string();
    EXPECT_EQ(RunGrade("--public " + suite + " -o \"" + publicFile + "\"").status, 0) << Errors();
    EXPECT_EQ(FileText(publicFile).find("SEGRETO"), std::string::npos);
    EXPECT_NE(FileText(publicFile).find("eco fino al punto"), std::string::npos);
    EXPECT_EQ(RunGrade("--public " + suite + " -o \"" + publicFile + "\"").status, 3);

    const std::string grades = (dir / "voti.csv").string();
    std::filesystem::remove(grades);
    for (int run = 0; run < 2; ++run) {  // the second run replaces the first one's file
        EXPECT_EQ(RunGrade(suite + " consegne/rossi --grades-csv \"" + grades + "\" -o \"" +
                           ReportFolder() + "\"")
                      .status,
                  0)
            << Errors();
    }
    EXPECT_EQ(FileText(grades), "Identificativo,Nome completo,Voto\r\n,rossi,27.00\r\n");
    const std::string teachers = (dir / "voti-docente.csv").string();
    EXPECT_EQ(RunGrade(suite + " consegne/rossi --grades-csv \"" + teachers + "\" -o \"" +
                       ReportFolder() + "\"")
                  .status,
              3);
    EXPECT_EQ(FileText(teachers), "i miei voti\n");
    // A grades file in a folder that is not there is told before grading, not after.
    const Outcome missing =
        RunGrade(suite + " consegne/rossi --grades-csv \"" + (dir / "manca" / "voti.csv").string() +
                 "\" -o \"" + ReportFolder() + "\"");
    EXPECT_EQ(missing.status, 3);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(Errors().find("manca"), std::string::npos) << Errors();
}

#ifdef TARVIX_HAVE_LIBZIP
// A Moodle export: one folder a student, "Nome Cognome_NUMERO_assignsubmission_file_".
const std::pair<std::string, std::string> kMoodleFiles[] = {
    {"Anna Bianchi_101_assignsubmission_file_/esercizio3.axx", "consegne/rossi/esercizio3.axx"},
    {"Luca Verdi_102_assignsubmission_file_/esercizio3.axx", "consegne/verdi/esercizio3.axx"},
    {"Luca Verdi_102_assignsubmission_file_/relazione.pdf", ""},
    {"Mario Rossi_103_assignsubmission_file_/es.axx", "consegne/bianchi/esercizio3.axx"},
    // The same student's online text: no second row.
    {"Mario Rossi_103_assignsubmission_onlinetext_/onlinetext.html", ""},
    {"Mario Rossi_104_assignsubmission_file_/nota.txt", ""},
    // An old zip's Latin-1 name, not marked UTF-8.
    {"coss\xF9_105_assignsubmission_file_/es.axx", "consegne/rossi/esercizio3.axx"},
};

std::string MoodleZip() {
    const std::string path = (test::TestDir() / "export.zip").string();
    std::filesystem::remove(path);
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE, &error);
    EXPECT_NE(zip, nullptr);
    std::vector<std::string> contents;
    contents.reserve(std::size(kMoodleFiles));
    for (const auto& [name, example] : kMoodleFiles) {
        contents.push_back(example.empty() ? "%PDF" : Example(example));
        zip_source_t* source =
            zip_source_buffer(zip, contents.back().data(), contents.back().size(), 0);
        EXPECT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_GUESS), 0) << name;
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
}

// The export graded as it comes, zipped or unpacked: names and numbers in two columns, the same
// results either way, names valid UTF-8, paths in the reports the zip's own.
TEST(ProgramTest, MoodleExport) {
    const std::filesystem::path dir = test::TestDir();
    const std::string zip = MoodleZip();
    std::filesystem::remove_all(dir / "export");
    std::filesystem::remove_all(ReportFolder());
    for (const auto& [name, example] : kMoodleFiles) {
        if (!name.starts_with("coss")) {
            test::TestFile("export/" + name, example.empty() ? "%PDF" : Example(example));
        }
    }
    const std::string grades = (dir / "voti.csv").string();
    std::filesystem::remove(grades);
    const Outcome zipped = RunGrade("esercitazione.toml \"" + zip + "\" --grades-csv \"" + grades +
                                    "\" -o \"" + ReportFolder() + "\"");
    ASSERT_EQ(zipped.status, 0) << Errors();
    const std::string zippedCsv = FileText(ReportFolder() + "/report.csv");
    const std::string json = FileText(ReportFolder() + "/report.json");
    // The Latin-1 "ù" is read as the old zips' code page would have it: another letter, but
    // valid UTF-8.
    EXPECT_EQ(zipped.out,
              "consegna      identificativo  punti  massimo   voto\n"
              "Anna Bianchi  101                 9        9  30.00\n"
              "Luca Verdi    102                 0        9   0.00\n"
              "Mario Rossi   103                 7        9  23.33\n"
              "Mario Rossi   104                 0        9   0.00\n"
              "coss\u2219         105                 9        9  30.00\n"
              "consegne uguali: Anna Bianchi, coss\u2219\n");
    EXPECT_EQ(SafeUtf8(zippedCsv, true), zippedCsv.substr(3));
    EXPECT_NE(json.find("\"program\": \"" + zip + "/Anna Bianchi_101_"), std::string::npos);
    EXPECT_EQ(json.find("tarvix-grade-"), std::string::npos);
    EXPECT_NE(FileText(grades).find("\r\nPartecipante 103,Mario Rossi,23.33\r\n"),
              std::string::npos);
    EXPECT_EQ(FileText(grades).find("Partecipante 103", FileText(grades).find("103,") + 1),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(ReportFolder() + "/feedback/Mario Rossi_104.html"));

    // The same folders unpacked by the teacher, given as a glob gives them.
    std::vector<std::string> sorted;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "export")) {
        sorted.push_back(entry.path().string());
    }
    std::sort(sorted.begin(), sorted.end());
    std::string folders;
    for (const std::string& folder : sorted) {
        folders += " \"" + folder + "\"";
    }
    const Outcome unpacked =
        RunGrade("esercitazione.toml" + folders + " -o \"" + ReportFolder() + "\"");
    ASSERT_EQ(unpacked.status, 0) << Errors();
    const std::string unpackedCsv = FileText(ReportFolder() + "/report.csv");
    EXPECT_EQ(
        unpackedCsv.substr(unpackedCsv.find("Anna")),
        zippedCsv.substr(zippedCsv.find("Anna"), unpackedCsv.size() - unpackedCsv.find("Anna")));
}

// Programs at the top of two zips are named by the zip, not by the folder they are unpacked into,
// which changes from run to run; a message naming the unpacked file mid-line names the zip's.
TEST(ProgramTest, ZipProgramsNamedByTheirZip) {
    const Suite suite = test::SuiteOf("[[test]]\nname = \"t\"\noutput = \"\"\n");
    std::vector<std::string> zips;
    for (const char* name : {"turnoA.zip", "turnoB.zip"}) {
        zips.push_back((test::TestDir() / name).string());
        std::filesystem::remove(zips.back());
        int error = 0;
        zip_t* zip = zip_open(zips.back().c_str(), ZIP_CREATE, &error);
        ASSERT_NE(zip, nullptr);
        static const char kSource[] = "HALT\n";
        zip_source_t* source = zip_source_buffer(zip, kSource, sizeof kSource - 1, 0);
        ASSERT_GE(zip_file_add(zip, "es.axx", source, ZIP_FL_ENC_UTF_8), 0);
        ASSERT_EQ(zip_close(zip), 0);
    }
    for (int run = 0; run < 2; ++run) {
        ClassArchives archives;
        std::vector<std::string> submissions;
        std::string why;
        ASSERT_TRUE(archives.Expand(zips, submissions, why)) << why;
        GradeOptions options;
        options.shownAs = archives.ShownPaths(submissions);
        std::vector<SubmissionResult> results = GradeClass(suite, submissions, options);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].name, "turnoA.zip/es");
        EXPECT_EQ(results[1].name, "turnoB.zip/es");
        EXPECT_EQ(results[0].points, 1);
        results[0].problem = "Impossibile aprire " + submissions[0] + ": permesso negato";
        archives.ShowArchivePaths(results);
        EXPECT_EQ(results[0].problem, "Impossibile aprire " + zips[0] + "/es.axx: permesso negato");
        EXPECT_EQ(results[1].program, zips[1] + "/es.axx");
    }
}

// An archive whose names would climb out of the folder it is unpacked into is refused whole.
TEST(ProgramTest, ZipNamesStayInside) {
    const std::string path = (test::TestDir() / "fuori.zip").string();
    std::filesystem::remove(path);
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE, &error);
    ASSERT_NE(zip, nullptr);
    static const char kSource[] = "HALT\n";
    for (const char* name : {"buono/es.axx", "buono/../../fuori.axx"}) {
        zip_source_t* source = zip_source_buffer(zip, kSource, sizeof kSource - 1, 0);
        ASSERT_GE(zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);
    std::vector<std::string> submissions;
    std::string why;
    {
        ClassArchives archives;
        EXPECT_FALSE(archives.Expand({path}, submissions, why));
    }
    EXPECT_NE(why.find("buono/../../fuori.axx"), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "fuori.axx"));
}
#endif

// The command line as users of command-line tools write it; the last -o or -j counts.
TEST(GradeArgumentsTest, Table) {
    struct Case {
        std::vector<std::string> args;
        CommandLineEnd end;
        std::string folderOrError;
        unsigned threads;
        std::vector<std::string> submissions;
    };
    constexpr CommandLineEnd kRead = CommandLineEnd::Read;
    constexpr CommandLineEnd kWrong = CommandLineEnd::Wrong;
    const std::string threads = "numero di prove insieme non valido: ";
    // A student's file that reads as -o joined to its value, in the folder the tests run in.
    const std::string ornella = "-ornella.axx";
    std::ofstream(ornella) << "HALT\n";
    const Case cases[] = {
        {{"s.toml", "a", "b"}, kRead, "tarvix-report", 0, {"a", "b"}},
        {{"-j2", "s.toml", "a"}, kRead, "tarvix-report", 2, {"a"}},
        {{"--jobs=2", "--output=R", "s.toml", "a"}, kRead, "R", 2, {"a"}},
        {{"s.toml", "a", "-j", "3", "-o", "R"}, kRead, "R", 3, {"a"}},
        {{"-oR", "-o", "S", "-j1", "-j4", "s.toml", "a"}, kRead, "S", 4, {"a"}},
        {{"s.toml", "--", "-a", "--help"}, kRead, "tarvix-report", 0, {"-a", "--help"}},
        {{"s.toml", "-"}, kRead, "tarvix-report", 0, {"-"}},
        {{"s.toml", "a", "--help"}, CommandLineEnd::Help, "", 0, {}},
        {{"--bogus", "-h"}, CommandLineEnd::Help, "", 0, {}},
        {{"--version", "s.toml"}, CommandLineEnd::Version, "", 0, {}},
        {{}, kWrong, "mancano la suite e le consegne", 0, {}},
        {{"s.toml"}, kWrong, "manca almeno una consegna", 0, {}},
        {{"-x", "s.toml", "a"}, kWrong, "opzione sconosciuta -x", 0, {}},
        {{"s.toml", "a", "-o"}, kWrong, "l'opzione -o richiede un valore", 0, {}},
        {{"s.toml", "a", "--jobs"}, kWrong, "l'opzione --jobs richiede un valore", 0, {}},
        {{"-j0", "s.toml", "a"}, kWrong, threads + "'0' (da 1 a 1024)", 0, {}},
        {{"--jobs=1025", "s.toml", "a"}, kWrong, threads + "'1025' (da 1 a 1024)", 0, {}},
        {{"-j", "-1", "s.toml", "a"}, kWrong, threads + "'-1' (da 1 a 1024)", 0, {}},
        // A name after the suite that starts with a dash and is no option is a submission.
        {{"s.toml", "a", "-Nicolò De Luca.axx", "-j2"},
         kRead,
         "tarvix-report",
         2,
         {"a", "-Nicolò De Luca.axx"}},
        {{"s.toml", "-o", "-R", "-Rossi"}, kRead, "-R", 0, {"-Rossi"}},
        {{"-Rossi", "s.toml", "a"}, kWrong, "opzione sconosciuta -Rossi", 0, {}},
        {{"s.toml", "-x"}, kWrong, "opzione sconosciuta -x", 0, {}},
        {{"s.toml", "a", ornella},
         kWrong,
         "'" + ornella + "' può essere l'opzione -o con il valore '" + ornella.substr(2) +
             "' oppure il file " + ornella +
             ": per il file scrivete -- prima delle consegne (tarvix-grade SUITE -- " + ornella +
             ")",
         0,
         {}},
        {{"s.toml", "--", ornella}, kRead, "tarvix-report", 0, {ornella}},
        {{"s.toml", "a", "-o", ornella}, kRead, ornella, 0, {"a"}},  // a value, as asked
        {{"s.toml", "a", "--csv-separator", "|"},
         kWrong,
         "separatore non valido: '|' (si può usare , oppure ;)",
         0,
         {}},
    };
    for (const Case& c : cases) {
        std::string error;
        CommandLineEnd end{};
        const std::optional<GradeArguments> parsed = ParseGradeArguments(c.args, error, end);
        const std::string line = c.args.empty() ? "" : c.args.front();
        EXPECT_EQ(end, c.end) << line;
        EXPECT_EQ(parsed.has_value(), c.end == kRead) << line;
        if (parsed) {
            EXPECT_EQ(parsed->suitePath, "s.toml");
            EXPECT_EQ(parsed->reportFolder, c.folderOrError) << line;
            EXPECT_EQ(parsed->threads, c.threads) << line;
            EXPECT_EQ(parsed->submissions, c.submissions) << line;
        } else if (c.end == kWrong) {
            EXPECT_EQ(error, c.folderOrError) << line;
        }
    }
    std::filesystem::remove(ornella);
}

}  // namespace
}  // namespace tarvix
