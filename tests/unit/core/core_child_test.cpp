// Core services whose outcome is the end of the process: the ini reader's fatal paths and the game
// directory, each in a child process (started together, since each start costs about a second).
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <fstream>

#include "child_process.hpp"
#include "standin_runner.hpp"

using namespace VorneltTest;

namespace {

// Builds the transcript entry expected for one message box. The text goes in unescaped, so a line
// feed in it is a real one in the entry. The tests compare whole transcripts with it, so a second
// box in a run would fail the comparison too.
std::string box(const std::string &text) {
    return "messagebox owner=none caption=\"Vornelt\" flags=0x10 text=\"" + text + "\"\n";
}

// The tests fill in the fields down to program, and run_together fills in the last three. The name
// also becomes the run's folder, so it has to be unique within a batch and valid as a folder name.
struct ProbeRun {
    std::string name;
    std::string ini;                     // the content of drovane.ini in the working directory; "-": none
    std::vector<std::wstring> arguments; // after the transcript
    const wchar_t *program = L"core_probe.exe";
    // Stays -1 until the child has been waited for, a value that no test expects.
    int exit_code = -1;
    std::string transcript; // what the message boxes showed
    std::string result;     // result.txt
};

// Starts every child before it waits for the first. Each gets a folder of its own as working
// directory, because the probe writes result.txt and looks up drovane.ini relative to it; in a
// shared folder the runs would overwrite each other's files.
void run_together(std::vector<ProbeRun> &runs) {
    auto root = fresh_test_directory();
    std::vector<ChildProcess> children;
    for(auto &run : runs) {
        auto directory = root / run.name;
        std::filesystem::create_directories(directory);
        // "-" leaves the file out, while an empty string would create an empty one. The temporary
        // stream closes at the end of its statement, so the content is complete before the child
        // starts, and binary mode keeps bytes such as \r\n and \xff as written.
        if(run.ini != "-") {
            std::ofstream(directory / "drovane.ini", std::ios::binary) << run.ini;
        }
        // The probe expects the transcript first and the mode as its third argument, so the run's
        // own arguments are appended after these two.
        std::vector<std::wstring> arguments = {L"--transcript", (directory / "transcript.txt").wstring()};
        arguments.insert(arguments.end(), run.arguments.begin(), run.arguments.end());
        children.emplace_back(binary_directory() / run.program, arguments, directory);
    }
    // children[i] belongs to runs[i]. The files are read only after wait, since the probe may
    // write to them until it ends.
    for(std::size_t i = 0; i < runs.size(); i++) {
        runs[i].exit_code = children[i].wait();
        runs[i].transcript = read_text_file(root / runs[i].name / "transcript.txt");
        runs[i].result = read_text_file(root / runs[i].name / "result.txt");
    }
}

// Converts in two calls: the first, without a buffer, returns the number of bytes, the second
// fills them in. Passing the length instead of -1 keeps a terminating zero out of the count, so
// U+6F22 gives exactly three bytes.
std::string utf8(const std::wstring &text) {
    int length =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace

// Row i of expected answers run i, and the loop is bounded by runs, so a new run needs its row at
// the same position. A file that cannot be opened ends with code 1, content that is refused with
// 136, and the last run shows that a good value passes without a box.
TEST(IniFatalPaths, EachEndsTheProcessWithItsBoxAndCode) {
    // Two blanks, a bracket and 300 letters: the blanks keep it from being a section, and it has
    // no equals sign. The box holds the first 255 characters of the message: 27 of heading, then
    // 228 of this line, so the closing sentence is cut off.
    std::string long_line = "  [" + std::string(300, 'x');
    std::vector<ProbeRun> runs = {
        {"missing", "-", {L"ini-file", L"drovane.ini"}},
        {"bad-line", "[halo]\npath=C:\\x\n" + long_line + "\n", {L"ini-file", L"drovane.ini"}},
        {"not-utf8", "[halo]\r\npath=C:\\\xff\r\n", {L"ini-file", L"drovane.ini"}},
        {"not-ansi", "[halo]\npath=C:\\\xe6\xbc\xa2\n", {L"ini-file", L"drovane.ini"}},
        {"control-byte", "[halo]\npath=a\x06z\n", {L"ini-file", L"drovane.ini"}},
        {"bad-real", "[f]\nsize=abc\n", {L"ini-float", L"drovane.ini", L"f.size"}},
        {"real-out-of-range", "[f]\nsize=1e999\n", {L"ini-float", L"drovane.ini", L"f.size"}},
        {"long-out-of-range", "[f]\nsize=2147483648\n", {L"ini-long", L"drovane.ini", L"f.size"}},
        {"long-no-digits", "[f]\nsize= x1\n", {L"ini-long", L"drovane.ini", L"f.size"}},
        {"size-out-of-range", "[f]\nsize=18446744073709551616\n", {L"ini-size", L"drovane.ini", L"f.size"}},
        {"good", "[f]\nsize=12\n", {L"ini-size", L"drovane.ini", L"f.size"}},
    };
    run_together(runs);

    // A character the code page lacks appears in the box as byte 06, which is why a literal byte
    // 06 in the file gets the same message. The integer cases lie one above the largest value of
    // their type, and " x1" keeps its blank, hence the two blanks after the arrow.
    struct Expected {
        int exit_code;
        std::string transcript;
    } expected[] = {
        {1, box("INI file could not be opened.\n\nMake sure it exists and you have permission to it.")},
        {136,
         box(("INI file error (line #3):\n\n" + long_line + "\n\nThis line could not be parsed.\n").substr(0, 255))},
        {136, box("Failed to decode value of 'halo.path' in INI file.\n\nMake sure the file is encoded using UTF-8.")},
        {136, box("Invalid character in the value of 'halo.path' in INI file:\n\nC:\\\x06\n\nOnly characters your "
                  "system can encode in ANSI are valid.")},
        {136, box("Invalid character in the value of 'halo.path' in INI file:\n\na\x06z\n\nOnly characters your system "
                  "can encode in ANSI are valid.")},
        {136, box("f.size (=> abc) is not a valid real number")},
        {136, box("f.size (=> 1e999) is not a valid real number")},
        {136, box("f.size (=> 2147483648) is not a valid integer or is out of range (-2147483648 - 2147483647)")},
        {136, box("f.size (=>  x1) is not a valid integer or is out of range (-2147483648 - 2147483647)")},
        {136, box("f.size (=> 18446744073709551616) is not a valid integer or is out of range (0 - "
                  "18446744073709551615)")},
        {0, ""},
    };
    for(std::size_t i = 0; i < runs.size(); i++) {
        SCOPED_TRACE(runs[i].name);
        EXPECT_EQ(runs[i].exit_code, expected[i].exit_code);
        EXPECT_EQ(runs[i].transcript, expected[i].transcript);
    }
}

// Runs the same mode in both builds of the probe, so the subsystem is what tells the two answers
// apart.
TEST(ConsoleHost, OnlyAConsoleProgramCountsAsAConsoleHost) {
    std::vector<ProbeRun> runs = {
        {"console program", "-", {L"console-host"}},
        {"windows program", "-", {L"console-host"}, L"core_probe_gui.exe"},
    };
    run_together(runs);
    EXPECT_EQ(runs[0].result, "console");
    EXPECT_EQ(runs[1].result, "windows");
}

// The ini setting wins over -path even when it is empty, which gives an empty directory. Without
// it the first of two -path arguments counts, and a -path with nothing after it falls through to
// the documents folder.
TEST(GameDirectory, TheSiblingModThenTheCommandLineThenTheDocumentsFolder) {
    // Mixes letters of code page 1252 with two it lacks, so the path only survives if the command
    // line is read as wide text.
    const std::wstring unicode = L"D:\\\u00dcn\u00efc\u00f8d\u00e9 \u6f22\u5b57";
    std::vector<ProbeRun> runs = {
        {"ini", "[halo]\npath=C:\\Games\\Caf\xc3\xa9\n", {L"game-directory", L"-path", L"D:\\other"}},
        {"ini-empty", "[halo]\r\npath=\r\n", {L"game-directory", L"-path", L"D:\\other"}},
        {"argument", "-", {L"game-directory", L"-path", unicode, L"-path", L"D:\\second"}},
        {"documents", "[other]\npath=C:\\x\n", {L"game-directory", L"-path"}},
    };
    run_together(runs);

    // SHGetFolderPathW requires room for MAX_PATH characters. The folder depends on the user, so
    // it is asked for here rather than written down.
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
    const std::string expected[] = {
        "C:\\Games\\Caf\xc3\xa9",
        "",
        utf8(unicode),
        utf8(documents) + "\\My Games\\Halo CE",
    };
    for(std::size_t i = 0; i < runs.size(); i++) {
        SCOPED_TRACE(runs[i].name);
        // Prints the transcript on failure, because a fatal box there explains an unexpected exit
        // code.
        EXPECT_EQ(runs[i].exit_code, 0) << runs[i].transcript;
        EXPECT_EQ(runs[i].result, expected[i]);
    }
}

// The probe would write "error: ..." for an exception, so "none" shows that the failed directory
// is taken quietly as having no profile.
TEST(GamepadProfile, NoSettingsDirectoryMeansNoProfile) {
    // The game directory is a file, so the settings directory cannot be made in it.
    const std::wstring file = (binary_directory() / L"core_probe.exe").wstring();
    std::vector<ProbeRun> runs = {{"file as game directory", "-", {L"gamepad-config", L"-path", file}}};
    run_together(runs);
    EXPECT_EQ(runs[0].exit_code, 0) << runs[0].transcript;
    EXPECT_EQ(runs[0].result, "none");
}
