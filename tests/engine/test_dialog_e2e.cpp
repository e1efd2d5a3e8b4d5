// qlmain end to end: the banner, the file prompts, the existence checks, the
// overwrite question, the class and k questions, batch mode, and the error_stop
// reports of the readers and the writer, driven through standard input in a
// temporary home directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "qlmain_harness.h"

namespace quillon::test {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Folder of the supplied inputs, set at build time through QUILLON_FIXTURES_DIR; add_run_files and
// the checks that the data file is unchanged both read from here.
const std::string kFixtures = std::string(QUILLON_FIXTURES_DIR) + "/engine/";
// These console texts are compared whole, so one blank more or less in the program's output fails
// every test that uses them.
const std::string kClassPrompt = "\n  Class of data [1:geological faults / 2:focal mechanisms] = ";
const std::string kClassError = "   Error value --- Please input the class of data once again. \n";
const std::string kKError = "   Error value --- Please input the value of k once again. \n";
// The last line of a run that ends because no file name was given, in the dialog or at the prompt
// for a missing batch option.
const std::string kCancel = " No data file specified --- Execution terminated.\n";

// A home directory with the supplied small inputs: pref.txt, grid.cgp,
// qln_array.txt and faults.fdt.
void add_run_files(const QlmainHome& home) {
    // With these four files a run gets past every reader; a test that wants one reader to fail
    // removes or overwrites that file after this call.
    for (const char* f : {"pref.txt", "grid.cgp", "qln_array.txt", "faults.fdt"}) home.copy(kFixtures + f);
}

// The output from the first occurrence of `from` on (empty when it does not occur).
std::string from_first(const std::string& out, const std::string& from) {
    // substr at npos would throw std::out_of_range; returning the empty string instead lets a
    // StartsWith check simply fail.
    const std::size_t p = out.find(from);
    return p == std::string::npos ? std::string() : out.substr(p);
}

TEST(QlmainDialog, Banner) {
    QlmainHome home;
    // With no input the first file prompt meets end of input, so the run ends just after the
    // banner.
    const QlmainResult r = home.run("");
    const auto lines = split_lines(r.out);
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "");
    // Every banner row is 76 characters: 3 blanks and 73 stars, or 3 blanks, a star, 71 blanks and
    // a star; "   *   Quillon" is 14 characters, so 61 blanks and the closing star make 76.
    const std::string stars = "   " + std::string(73, '*');
    const std::string empty = "   *" + std::string(71, ' ') + "*";
    EXPECT_EQ(lines[1], stars);
    EXPECT_EQ(lines[2], empty);
    EXPECT_EQ(lines[3], "   *   Quillon" + std::string(61, ' ') + "*");
    EXPECT_EQ(lines[4], empty);
    // "   *   Main Processor, Version 6.02" is 35 characters, so 40 blanks and the star give 76.
    EXPECT_EQ(lines[5], "   *   Main Processor, Version 6.02" + std::string(40, ' ') + "*");
    EXPECT_EQ(lines[6], empty);
    EXPECT_EQ(lines[9], empty);
    EXPECT_EQ(lines[10], stars);
    // Rows 7 and 8 are not compared whole above; this loop still holds them to the width and the
    // borders.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(lines[i].size(), 76u) << "banner line " << i;   // the console blank and 75 columns
        EXPECT_EQ(lines[i].substr(0, 4), "   *") << "banner line " << i;
        EXPECT_EQ(lines[i].back(), '*') << "banner line " << i;
    }
}

TEST(QlmainDialog, HomeDirectoryOfAtMost255Characters) {
    // The current directory is the home directory when it fits 255 characters;
    // one character more ends the program before the first file prompt.
    QlmainHome home;
    for (const std::size_t length : {255u, 256u}) {
        SCOPED_TRACE(length);
        // Builds a path of exactly `length` characters: 100-character folders are added while one
        // more folder and its separator still leave room, then a last name fills the rest. From a
        // 40-character home: 141, then 242, then 255 − 242 − 1 = 12 x's make 255, and 13 x's make
        // 256.
        std::filesystem::path dir = home.home();
        while (dir.string().size() + 1 + 100 < length) dir /= std::string(100, 'h');
        dir /= std::string(length - dir.string().size() - 1, 'x');
        ASSERT_EQ(dir.string().size(), length);
        // The deep folder must exist for the run to start in it.
        std::filesystem::create_directories(dir);
        const QlmainResult r = home.run_in(dir, "");
        // Both lengths exit with code 0: refusing the long home directory is not a failure exit.
        EXPECT_EQ(r.exit_code, 0);
        if (length == 255) {
            EXPECT_THAT(r.out, HasSubstr("Open data file"));
            EXPECT_THAT(r.out, EndsWith(kCancel));
        } else {
            // The refusal follows straight after the banner's last row of stars, with no prompt in
            // between.
            EXPECT_THAT(r.out, EndsWith(std::string(73, '*') + "\n"
                                        " *** Could'nt get home directory ***\n"
                                        " ***     Execution terminated    ***\n"));
            EXPECT_THAT(r.out, Not(HasSubstr("Open data file")));
        }
    }
}

TEST(QlmainDialog, CancelEndsTheProgram) {
    struct Case {
        const char* name;
        const char* input;
    };
    // The fourth case answers the data prompt and then ends the input, so it is the save prompt
    // that finds nothing.
    for (const Case& c : {Case{"empty data answer", "\n"}, Case{"blank data answer", "   \n"},
                          Case{"end of input at the data prompt", ""},
                          Case{"end of input at the save prompt", "faults.fdt\n"}}) {
        QlmainHome home;
        add_run_files(home);
        const QlmainResult r = home.run(c.input);
        EXPECT_EQ(r.exit_code, 0) << c.name;
        // The cancel message follows the prompt's " : " on the same console line, and the class
        // question is never reached.
        EXPECT_THAT(r.out, EndsWith(" : " + kCancel)) << c.name;
        EXPECT_THAT(r.out, Not(HasSubstr("Class of data"))) << c.name;
    }
}

TEST(QlmainDialog, SavePromptProposesTheDataPath) {
    QlmainHome home;
    add_run_files(home);
    // The full path of the data file, which is how the save prompt shows its proposal.
    const std::string data = home.path("faults.fdt").string();
    // The empty save answer takes the proposal: the data file itself, which the
    // run refuses to replace.
    const QlmainResult r = home.run("faults.fdt\n\n");
    EXPECT_THAT(r.out, HasSubstr("  Save results as [QLN File (*.ql4) / All Files (*.*)] (" + data + ") : "));
    EXPECT_THAT(r.out, HasSubstr("The result file is the data file"));
    // The data file still equals the fixture byte for byte, so nothing was written over it.
    EXPECT_EQ(home.read("faults.fdt"), read_whole_file(kFixtures + "faults.fdt"));
}

TEST(QlmainDialog, NameWithoutExtensionGetsTxt) {
    QlmainHome home;
    // Only mydata.txt exists, so the answer "mydata" finds the data file only once ".txt" is
    // added.
    home.write("mydata.txt", "1 2 3 4 N\n");
    home.write("result.txt", "old\r\n");
    // The third answer, "n", declines the overwrite question, so the run stops without touching
    // result.txt.
    const QlmainResult r = home.run("mydata\nresult\nn\n");
    // Both names received ".txt": the data file was found and proposed as the
    // result name, and the typed result name met the existing result.txt.
    std::string proposal = "(";
    proposal += home.path("mydata.txt").string();
    proposal += ") : ";
    EXPECT_THAT(r.out, HasSubstr(proposal));
    EXPECT_THAT(r.out, Not(HasSubstr("Data file not exist")));
    EXPECT_THAT(r.out, HasSubstr("\n   File " + home.path("result.txt").string() + "\n     already exist.\n"));
}

TEST(QlmainDialog, MissingDataFile) {
    QlmainHome home;
    // The answers after the save name are never read: the run stops once the data file is looked
    // up.
    const QlmainResult r = home.run("none.fdt\nout.ql4\n1\n3\n");
    EXPECT_EQ(r.exit_code, 0);
    // The report starts on a new line after the save prompt's " : ".
    EXPECT_THAT(r.out, EndsWith(" : \n   Data file not exist --- Execution aborted.\n"));
    EXPECT_FALSE(home.exists("out.ql4"));
}

TEST(QlmainDialog, OverwriteQuestion) {
    struct Case {
        const char* answer;
        bool goes_on;
    };
    // Traced through the table: y, yes, 'y', and a y that comes after an empty and a blank line
    // all go on. Y, n, no, and an empty line followed by end of input all stop the run.
    for (const Case& c : {Case{"y", true}, Case{"yes", true}, Case{"\n   \n y", true}, Case{"'y'", true},
                          Case{"Y", false}, Case{"n", false}, Case{"no", false}, Case{"", false}}) {
        QlmainHome home;
        add_run_files(home);
        home.write("out.ql4", "old\r\n");
        const QlmainResult r = home.run(std::string("faults.fdt\nout.ql4\n") + c.answer + "\n");
        // The question in full, with the path of the existing file and the two blanks after "< y /
        // n >" where the answer is typed.
        const std::string question = " : \n   File " + home.path("out.ql4").string() +
                                     "\n     already exist.\n   Do you really want to overwrite this file?  < y / n >  ";
        EXPECT_THAT(r.out, HasSubstr(question)) << c.answer;
        if (c.goes_on) {
            // Cutting the output at the question lets StartsWith check that the class prompt comes
            // directly after it, with nothing printed in between.
            EXPECT_THAT(from_first(r.out, question), StartsWith(question + kClassPrompt)) << c.answer;
        } else {
            // The abort message follows the question on the same console line, and the old content
            // stays.
            EXPECT_THAT(r.out, EndsWith(question + "  Execution aborted.\n")) << c.answer;
            EXPECT_EQ(home.read("out.ql4"), "old\r\n");
        }
        EXPECT_EQ(r.exit_code, 0);
    }
}

TEST(QlmainDialog, ResultFileThatIsTheDataFileIsRefused) {
    // An empty save answer takes the proposed name, the data file; "y" must not
    // then replace the data by the result, in the dialog or in batch mode.
    for (const char* args : {"", "batch"}) {
        QlmainHome home;
        add_run_files(home);
        const std::string data = home.read("faults.fdt");
        const QlmainResult r = *args ? home.run("", {"--data", "faults.fdt", "--result", "faults.fdt", "--overwrite",
                                                     "--class", "1", "-k", "3"})
                                     : home.run("faults.fdt\n\ny\n1\n3\n");
        EXPECT_THAT(r.out, EndsWith("   The result file is the data file --- Execution aborted.\n")) << args;
        EXPECT_THAT(r.out, Not(HasSubstr("already exist"))) << args;
        EXPECT_EQ(home.read("faults.fdt"), data) << args;
        // The same refusal exits with 0 in the dialog and with 1 in batch mode.
        EXPECT_EQ(r.exit_code, *args ? 1 : 0) << args;
    }
}

TEST(QlmainDialog, NoOverwriteQuestionForNewResult) {
    QlmainHome home;
    add_run_files(home);
    const QlmainResult r = home.run("faults.fdt\nout.ql4\n");
    EXPECT_THAT(r.out, Not(HasSubstr("already exist")));
    // A new result name goes straight from the save prompt to the class prompt.
    EXPECT_THAT(r.out, HasSubstr(" : \n" + kClassPrompt));
}

TEST(QlmainDialog, ClassAndKRePrompts) {
    struct Case {
        const char* answers;      // class answers, then k answers
        std::string dialog;       // the console text from the first class prompt on
    };
    const std::string faults = "\n  This program uses geological faults.\n  \n  k <3...8> = ";
    const std::string focal = "\n  This program uses focal mechanisms.\n  \n  k <4 or 5> = ";
    for (const Case& c : {
             // Traced: the class answers 7 and an empty line are refused and 1 is taken; the k
             // answers empty, 9 and 2 are refused and 8 is taken. Unlike the overwrite question,
             // an empty line counts as an error here.
             Case{"7\n\n1\n\n9\n2\n8\n",
                  kClassPrompt + kClassError + kClassPrompt + kClassError + kClassPrompt + faults + kKError +
                      "\n  k <3...8> = " + kKError + "\n  k <3...8> = " + kKError + "\n  k <3...8> = "},
             Case{"1\n3\n", kClassPrompt + faults},
             Case{"2\n3\n9\n\n6\n5\n", kClassPrompt + focal + kKError + "\n  k <4 or 5> = " + kKError +
                                           "\n  k <4 or 5> = " + kKError + "\n  k <4 or 5> = " + kKError +
                                           "\n  k <4 or 5> = "},
             Case{" 2 \n4\n", kClassPrompt + focal},
             Case{"0\n-1\n3\n2\n4\n", kClassPrompt + kClassError + kClassPrompt + kClassError + kClassPrompt +
                                          kClassError + kClassPrompt + focal},
         }) {
        // No pref.txt: the run stops at once after the dialog. The score table
        // makes the folder the engine's home (without any of its files the
        // engine would take the installed ones).
        QlmainHome home;
        home.write("qln_array.txt", "");
        home.write("d.fdt", "1 2 3 4 N\n");
        const QlmainResult r = home.run(std::string("d.fdt\nout.ql4\n") + c.answers);
        // The dialog from the first class prompt on; it is empty if no class prompt was printed.
        const std::string dialog = from_first(r.out, kClassPrompt);
        EXPECT_THAT(dialog, StartsWith(c.dialog)) << c.answers;
        // Accepted: no further question after the last k prompt.
        const std::string rest = dialog.substr(std::min(c.dialog.size(), dialog.size()));
        EXPECT_THAT(rest, Not(HasSubstr("Error value"))) << c.answers;
        // Another " = " would mean a further prompt after the accepted k.
        EXPECT_THAT(rest, Not(HasSubstr(" = "))) << c.answers;
        // The read_pref_file report shows that the run went on past the dialog to the readers.
        EXPECT_THAT(rest, HasSubstr("read_pref_file")) << c.answers;
    }
}

TEST(QlmainDialog, AnswersThatEndTheDialog) {
    struct Case {
        const char* answers;
        const char* last_line;
    };
    // Non-integer answers end the run at once. End of input ends it at the first class prompt, at
    // the class re-prompt after 7, or at the k re-prompt after 9.
    for (const Case& c : {Case{"x1\n", "  Invalid input \"x1\" --- an integer is expected. Execution terminated.\n"},
                          Case{"1\n3.5\n", "  Invalid input \"3.5\" --- an integer is expected. Execution terminated.\n"},
                          Case{"", "  No more input --- Execution terminated.\n"},
                          Case{"7\n", "  No more input --- Execution terminated.\n"},
                          Case{"1\n9\n", "  No more input --- Execution terminated.\n"}}) {
        QlmainHome home;
        home.write("d.fdt", "1 2 3 4 N\n");
        const QlmainResult r = home.run(std::string("d.fdt\nout.ql4\n") + c.answers);
        // Each of these endings still exits with 0.
        EXPECT_EQ(r.exit_code, 0) << c.answers;
        EXPECT_THAT(r.out, EndsWith(c.last_line)) << c.answers;
    }
}

// ------------------------------------------------------------------ error_stop

struct ErrorStopCase {
    const char* name;
    // A content of "<remove>" deletes the supplied file instead of writing it.
    std::vector<std::pair<const char*, std::string>> files;   // written over the supplied run files
    const char* result;                                        // the save answer
    const char* routine;
    // It is placed after "\n " in the report; each row's message line begins with two blanks of
    // its own.
    std::string message_line;                                  // after the console blank
    // When this is empty, the report has no detail line.
    std::string detail = {};   // the line after the message: which file and why; <home> the home directory
};

// n copies of one valid datum; DataTooMany uses 32768, one more than the bound of 32767 named in
// its message.
std::string data_lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "1 2 3 4 N\n";
    return s;
}

// Lets gtest name a failing row by its name instead of printing the struct's bytes.
void PrintTo(const ErrorStopCase& c, std::ostream* os) { *os << c.name; }

class QlmainErrorStop : public ::testing::TestWithParam<ErrorStopCase> {};

TEST_P(QlmainErrorStop, ReportsRoutineAndMessageThenPauses) {
    const ErrorStopCase& c = GetParam();
    QlmainHome home;
    add_run_files(home);
    for (const auto& [name, content] : c.files) {
        if (content == "<remove>") std::filesystem::remove(home.path(name));
        else home.write(name, content);
    }
    // The answers are the data file, the row's result name, class 1 and k 3, followed by two empty
    // lines.
    const QlmainResult r = home.run(std::string("faults.fdt\n") + c.result + "\n1\n3\n\n\n");
    EXPECT_EQ(r.exit_code, 0);
    // The empty line in front of the report ends the console line of the k prompt
    // when the run fails before writing anything.
    std::string detail = c.detail;
    // Replaces each "<home>" (6 characters long) with the home path.
    for (std::size_t p = detail.find("<home>"); p != std::string::npos; p = detail.find("<home>"))
        detail.replace(p, 6, home.home().string());
    // The report is the routine line, the message line, an optional detail line, and then the
    // termination and the pause prompt, which ends without a newline.
    const std::string report = std::string("\n   Error in the subprogram ") + c.routine + "\n " + c.message_line +
                               (detail.empty() ? "" : "\n   " + detail) +
                               "\n\n   Execution terminated.\n\n  Press Enter to end the program. ";
    EXPECT_THAT(r.out, EndsWith(report));
    // No row leaves a result file after its error_stop.
    EXPECT_FALSE(home.exists("out.ql4"));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QlmainErrorStop,
    ::testing::Values(
        ErrorStopCase{"PrefMissing", {{"pref.txt", "<remove>"}}, "out.ql4", "read_pref_file",
                      "  File 'pref.txt' not found", "<home>/pref.txt: No such file or directory"},
        ErrorStopCase{"PrefEmpty", {{"pref.txt", ""}}, "out.ql4", "read_pref_file", "  Invalid pref file",
                      "<home>/pref.txt: line 1 is missing"},
        ErrorStopCase{"PrefThresholdNotInteger", {{"pref.txt", "grid.cgp\r\n30 degrees\r\n"}}, "out.ql4",
                      "read_pref_file", "  Invalid pref file",
                      "<home>/pref.txt line 2: \"30 degrees\" is not a whole number of degrees in columns 1 to 12"},
        ErrorStopCase{"DataNotANumber", {{"faults.fdt", "1 2 3 4 N\n1 2 x 4 N\n"}}, "out.ql4", "read_data_file",
                      "  Invalid data at line number         2",
                      "<home>/faults.fdt line 2: \"x\" is not a number"},
        ErrorStopCase{"DataTrailingEmptyLine", {{"faults.fdt", "1 2 3 4 N\n5 6 7 8 R\n\n"}}, "out.ql4",
                      "read_data_file", "  Invalid data at line number         3",
                      "<home>/faults.fdt: the file ends at line 3 before a number was found"},
        ErrorStopCase{"DataBadSense", {{"faults.fdt", "1 2 3 4 N\n1 2 3 4 N\n1 2 3 4 Up\n"}}, "out.ql4",
                      "read_data_file", "  Invalid sense in the line number         3",
                      "<home>/faults.fdt line 3: sense \"U\" is not one of N, R, S, D"},
        ErrorStopCase{"DataTooMany", {{"faults.fdt", data_lines(32768)}}, "out.ql4", "read_data_file",
                      "  Number of data exceeds the upper bound 32767"},
        ErrorStopCase{"GridMissing", {{"pref.txt", "nogrid.cgp\r\n30\r\n"}}, "out.ql4", "read_cgp_file",
                      "  CGP file not found", "<home>/nogrid.cgp: No such file or directory"},
        ErrorStopCase{"GridCountNotInteger", {{"grid.cgp", "six\r\n0 90 0 0 0.5\r\n"}}, "out.ql4", "read_cgp_file",
                      "  Invalid data at the line number         1", "<home>/grid.cgp line 1: \"six\" is not an integer"},
        ErrorStopCase{"GridShorterThanCount", {{"grid.cgp", "3\r\n0 90 0 0 0.5\r\n0 90 90 0 0.5\r\n"}}, "out.ql4",
                      "read_cgp_file", "  Invalid data at the line number         3",
                      "<home>/grid.cgp: the file ends at line 3 before a number was found"},
        // Numbers no float holds, or no angle can be: refused with the file's line.
        ErrorStopCase{"DataOverflowingNumber", {{"faults.fdt", "1 2 3 4 N\n1e999 2 3 4 N\n1 2 3 4 N\n"}}, "out.ql4",
                      "read_data_file", "  Invalid data at line number         2",
                      "<home>/faults.fdt line 2: \"1e999\" is not a number"},
        ErrorStopCase{"DataNumberBeyondAnyAngle",
                      {{"faults.fdt", "1 2 3 4 N\n1 2 3 4 N\n10 99999999999999999999 3 4 N\n"}}, "out.ql4",
                      "read_data_file", "  Invalid data at line number         3",
                      "<home>/faults.fdt line 3: the dip 1e+20 is no angle (16777216 degrees or more)"},
        ErrorStopCase{"GridOverflowingNumber", {{"grid.cgp", "2\r\n0 90 0 0 0.5\r\n0 90 90 0 1e999\r\n"}}, "out.ql4",
                      "read_cgp_file", "  Invalid data at the line number         2",
                      "<home>/grid.cgp line 3: \"1e999\" is not a number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QlmainErrorStopUnreadable, DataFileNotReadable) {
    // The driver sees the file; the reader cannot open it.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser reads any file";
    QlmainHome home;
    add_run_files(home);
    // perms::none removes every permission, the owner's included.
    std::filesystem::permissions(home.path("faults.fdt"), std::filesystem::perms::none);
    const QlmainResult r = home.run("faults.fdt\nout.ql4\n1\n3\n\n\n");
    EXPECT_EQ(r.exit_code, 0);
    // The driver found the file, so the report comes from read_data_file with the system's reason,
    // not from the driver's "Data file not exist".
    EXPECT_THAT(r.out, EndsWith("\n   Error in the subprogram read_data_file\n   Data file not found\n   " +
                                home.path("faults.fdt").string() + ": Permission denied\n\n"
                                "   Execution terminated.\n\n  Press Enter to end the program. "));
}

TEST(QlmainErrorStopUnreadable, NamedPipeIsNotReadAsAFile) {
    // A named pipe exists, so the driver goes on, but opening it would wait for
    // a writer that never comes: the readers report it as a file they cannot read.
    struct Case {
        const char* pipe;
        const char* routine;
        const char* message;
    };
    for (const Case& c : {Case{"faults.fdt", "read_data_file", "Data file not found"},
                          Case{"grid.cgp", "read_cgp_file", "CGP file not found"}}) {
        QlmainHome home;
        add_run_files(home);
        std::filesystem::remove(home.path(c.pipe));
        // The named pipe takes the place of the supplied file, under the same name.
        ASSERT_EQ(mkfifo(home.path(c.pipe).c_str(), 0600), 0);
        const QlmainResult r = home.run("faults.fdt\nout.ql4\n1\n3\n\n\n", {}, 20);
        EXPECT_EQ(r.exit_code, 0) << c.pipe;
        EXPECT_THAT(r.out, EndsWith(std::string("\n   Error in the subprogram ") + c.routine + "\n   " + c.message +
                                    "\n   " + home.path(c.pipe).string() +
                                    ": not a regular file (a named pipe)\n\n   Execution terminated.\n\n"
                                    "  Press Enter to end the program. "))
            << c.pipe;
        EXPECT_FALSE(home.exists("out.ql4")) << c.pipe;
    }
}

TEST(QlmainArrayFile, MissingArrayWaitsForOneLine) {
    QlmainHome home;
    add_run_files(home);
    std::filesystem::remove(home.path("qln_array.txt"));
    // The input stops after a single empty line following k.
    const QlmainResult r = home.run("faults.fdt\nout.ql4\n1\n3\n\n");
    EXPECT_EQ(r.exit_code, 0);
    // The error line and the system's reason end the output; there is no error_stop report.
    EXPECT_THAT(r.out, EndsWith("\n  *** Error : qln_array.txt" + std::string(287, ' ') + " not available.\n   " +
                                home.path("qln_array.txt").string() + ": No such file or directory\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("Error in the subprogram")));
}

TEST(QlmainArrayFile, OutOfRangeEntriesStop) {
    QlmainHome home;
    add_run_files(home);
    std::string scores = "100";
    for (int i = 1; i <= 180; ++i) scores += i == 7 ? " 201" : (i == 180 ? " -1" : " 100");
    home.write("qln_array.txt", scores + "\nlabel\n");
    const QlmainResult r = home.run("faults.fdt\nout.ql4\n1\n3\n");
    EXPECT_EQ(r.exit_code, 0);
    const std::string file = home.path("qln_array.txt").string();
    EXPECT_THAT(r.out, EndsWith("\n Invalid number     201 at line       7\n   " + file +
                                " line 1: score of entry 7 (misfit 7 degrees) is 201, outside 0 to 200\n"
                                " Invalid number      -1 at line     180\n   " + file +
                                " line 1: score of entry 180 (misfit 180 degrees) is -1, outside 0 to 200\n"));
    // No result is written.
    EXPECT_FALSE(home.exists("out.ql4"));
}

// ------------------------------------------------------------------ batch mode

TEST(QlmainBatch, FailuresExitNonZeroWithoutPause) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* input;
        const char* tail;   // the end of the output
    };
    for (const Case& c : {
             // This row reaches read_pref_file; in batch mode its report ends at "Execution
             // terminated." with no pause.
             Case{"error_stop", {"--data", "faults.fdt", "--result", "out.ql4", "--class", "1", "-k", "3"}, "\n\n",
                  "\n   Execution terminated.\n"},
             Case{"cancel at the prompt of a missing option", {"--class", "1"}, "", kCancel.c_str()},
             Case{"missing data file", {"--data", "none.fdt", "--result", "out.ql4"}, "",
                  "   Data file not exist --- Execution aborted.\n"},
             Case{"k not allowed for the class", {"--data", "faults.fdt", "--result", "out.ql4", "--class", "2", "-k", "3"},
                  "", "  Error value --- k = 3 is not allowed for this class of data (4 or 5). Execution terminated.\n"},
         }) {
        QlmainHome home;
        add_run_files(home);
        std::filesystem::remove(home.path("pref.txt"));   // any run stops in read_pref_file
        const QlmainResult r = home.run(c.input, c.args);
        EXPECT_NE(r.exit_code, 0) << c.name;
        EXPECT_THAT(r.out, EndsWith(c.tail)) << c.name;
        // Batch mode does not wait for Enter after any of these failures.
        EXPECT_THAT(r.out, Not(HasSubstr("Press Enter"))) << c.name;
    }
}

TEST(QlmainBatch, BadOptionsAreRefused) {
    // Each is refused at the option stage: class 3, k of 9 or a non-number, a negative thread
    // count, an unknown main-loop value and an unknown option.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--class", "3"}, {"-k", "9"}, {"-k", "x"}, {"--threads", "-1"},
          {"--main-loop", "slow"}, {"--unknown"}}) {
        QlmainHome home;
        const QlmainResult r = home.run("", args);
        EXPECT_NE(r.exit_code, 0) << args[0];
        // The refusal is written to standard error.
        EXPECT_FALSE(r.err.empty()) << args[0];
    }
}

TEST(QlmainBatch, OptionsAnswerThePrompts) {
    QlmainHome home;
    add_run_files(home);
    home.write("out.ql4", "old\r\n");
    std::filesystem::remove(home.path("pref.txt"));
    // Every prompt is answered by an option; --overwrite answers the question about the existing
    // out.ql4.
    const QlmainResult r = home.run(
        "", {"--data", "faults.fdt", "--result", "out.ql4", "--overwrite", "--class", "2", "-k", "5", "--threads", "1"});
    EXPECT_THAT(r.out, Not(HasSubstr("Open data file")));
    EXPECT_THAT(r.out, Not(HasSubstr("Save results as")));
    EXPECT_THAT(r.out, Not(HasSubstr("already exist")));
    // The class and k prompts are still printed, each followed by the option's value as if it had
    // been typed.
    EXPECT_THAT(r.out, HasSubstr(kClassPrompt + "2\n\n  This program uses focal mechanisms.\n  \n  k <4 or 5> = 5\n"));
    EXPECT_THAT(r.out, HasSubstr("  Error in the subprogram read_pref_file"));
    // Without pref.txt the run stops in read_pref_file and exits with 1.
    EXPECT_EQ(r.exit_code, 1);
}

TEST(QlmainBatch, ExistingResultStillAsksWithoutOverwriteOption) {
    QlmainHome home;
    add_run_files(home);
    home.write("out.ql4", "old\r\n");
    // The "n" on standard input answers the overwrite question that --overwrite would have
    // skipped.
    const QlmainResult r = home.run("n\n", {"--data", "faults.fdt", "--result", "out.ql4", "--class", "1", "-k", "3"});
    // Here the question's two trailing blanks meet the abort message's two leading blanks.
    EXPECT_THAT(r.out, EndsWith("< y / n >    Execution aborted.\n"));
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(home.read("out.ql4"), "old\r\n");
}

}  // namespace
}  // namespace quillon::test
