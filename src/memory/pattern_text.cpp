#include "pattern_text.hpp"

#include <stdexcept>

namespace Vornelt::Memory {

std::vector<std::int16_t> parse_pattern_text(const std::string &text) {
    if(text.size() % 2 != 0) {
        throw std::runtime_error("Invalid signature " + text);
    }
    std::vector<std::int16_t> cells;
    cells.reserve(text.size() / 2);
    // The length is even here, so each piece has two characters; an empty text gives no cells.
    for(std::size_t index = 0; index < text.size(); index += 2) {
        const std::string piece = text.substr(index, 2);
        cells.push_back(piece == "??" ? std::int16_t{-1} : static_cast<std::int16_t>(std::stoi(piece, nullptr, 16)));
    }
    return cells;
}

} // namespace Vornelt::Memory
