// Message boxes, seen through the stand-in game's recorder of MessageBoxA, outside a game (a game's
// window owns them: see the renderer's game test).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include <vornelt/logger.hpp>

#include "message_box_recorder.hpp"
#include "standin_runner.hpp"
#include "transcript.hpp"

using namespace Vornelt;

namespace {

// Runs box calls against a recorder that writes a line for each box to a transcript file shared by
// the whole suite. SetUp notes the file's length and new_lines() returns what follows it, so a
// test sees its own boxes and not those of earlier tests. This works because the transcript grows
// and is not emptied between tests.
class MessageBoxTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        transcript_path_ = VorneltTest::fresh_test_directory("-message-boxes") / "transcript.txt";
        ASSERT_TRUE(Standin::open_transcript(transcript_path_.c_str()));
        ASSERT_TRUE(Standin::install_message_box_recorder());
    }
    static void TearDownTestSuite() { Standin::close_transcript(); }

    void SetUp() override { seen_ = VorneltTest::read_text_file(transcript_path_).size(); }

    // The transcript lines written since the test began.
    std::string new_lines() { return VorneltTest::read_text_file(transcript_path_).substr(seen_); }

    static inline std::filesystem::path transcript_path_;
    std::size_t seen_ = 0;
};

} // namespace

TEST_F(MessageBoxTest, APlainBoxIsCaptionedVorneltAndUnownedWithoutAGameWindow) {
    // The raw call takes no format arguments, so %s must come out as written.
    show_message_box_raw(MB_OK | MB_ICONWARNING, "Plain text %s stays");
    EXPECT_EQ(new_lines(), "messagebox owner=none caption=\"Vornelt\" flags=0x30 text=\"Plain text %s stays\"\n");
}

TEST_F(MessageBoxTest, AnErrorBoxFormatsAndKeepsTheFirst255Characters) {
    // A digit at every tenth place, such as '5' at index 250, shows a shifted or wrongly cut text
    // that 300 equal characters would hide.
    std::string long_text(300, 'x');
    for(std::size_t i = 0; i < long_text.size(); i += 10) {
        long_text[i] = static_cast<char>('0' + i / 10 % 10);
    }
    show_error_box("%s", long_text.c_str());
    char name[] = "halo.path";
    show_error_box("Bad value of %s", name);
    EXPECT_EQ(new_lines(), "messagebox owner=none caption=\"Vornelt\" flags=0x10 text=\"" + long_text.substr(0, 255) +
                               "\"\nmessagebox owner=none caption=\"Vornelt\" flags=0x10 text=\"Bad value of "
                               "halo.path\"\n");
}
