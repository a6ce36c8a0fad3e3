// The installers of the game-loop events without a game: the error that names each missing signature,
// and the once rule (a second call does nothing, not even fail again).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <vornelt/events.hpp>

#include "runtime_error_of.hpp"

namespace {

using namespace Vornelt::Event;

TEST(EventInstallers, AMissingSignatureIsNamedOnceAndTheInstallerIsNotRetried) {
    struct Case {
        void (*init)();
        const char *error;
    };
    const Case cases[] = {
        {EventHandler<FrameEvent>::init, "Could not find signature for frame event"},
        {EventHandler<CameraEvent>::init, "Could not find signature for camera event"},
        {EventHandler<GameInputEvent>::init, "Could not find signature for keyboard input address"},
        {EventHandler<HudHoldForActionMessageEvent>::init,
         "Could not find signature for hold for action hud message button name draw"},
        {EventHandler<ObjectDamageEvent>::init, "Could not find signature for object damage event"},
        {EventHandler<SoundPlaybackEvent>::init, "Could not find signatures for sound playback event"},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(VorneltTest::runtime_error_of(c.init), c.error);
        EXPECT_NO_THROW(c.init());
    }
}

} // namespace
