// What the HUD of a game test showed for a hold-for-action message, read from the game's transcript.
#pragma once

#include <string>
#include <vector>

namespace VorneltTest {

/// The bounds of the icon's sprite that the HUD drew in place of the button's name ("0.0000 0.2500
/// 0.0000 0.5000"), or the line that printed the name instead, from the message's transcript lines.
inline std::string button_shown(const std::vector<std::string> &lines) {
    std::string shown;
    for(const std::string &line : lines) {
        const auto sprite = line.find(", sprite ");
        if(line.starts_with("hud bitmap drawn") && sprite != std::string::npos) {
            shown += line.substr(sprite + 9, line.find(", at") - sprite - 9);
        }
        else if(line.starts_with("hud button name")) {
            shown += line;
        }
    }
    return shown;
}

} // namespace VorneltTest
