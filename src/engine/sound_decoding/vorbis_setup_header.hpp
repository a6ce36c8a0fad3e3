// A Vorbis stream's setup header (its third header packet) read as libvorbis reads it, without setting
// anything up: whether libvorbis takes it, whether setting up the synthesis takes its codebooks, and the
// block flags of its modes, which give each audio packet's block size.
#pragma once

#include <array>
#include <optional>

namespace Gantrel::Vorbis {

struct SetupHeader {
    /// Whether every codebook describes a whole code tree, neither over- nor underpopulated, as setting up
    /// the synthesis requires.
    bool codebooks_decodable = true;
    /// The modes (1 to 64) and whether each is of long blocks.
    int mode_count = 0;
    std::array<bool, 64> long_blocks{};

    enum class Block { none, short_block, long_block };

    /// The block of an audio packet of `size` bytes beginning with `first`, as the synthesis takes it:
    /// none for a packet that is no audio packet, names no mode of the stream, or ends before the flags
    /// of its neighbours' sizes that a long block's packet holds. (Its type bit and mode lie in its first
    /// byte, and the flags in the second at the latest.)
    Block block_of(unsigned char first, long size) const;
};

/// The setup header of `size` bytes as vorbis_synthesis_headerin reads it after the identification
/// header of a stream of `channels` channels (1 to 255) and a comment header: nothing where it refuses
/// the packet.
std::optional<SetupHeader> read_setup_header(const unsigned char *packet, long size, int channels);

} // namespace Gantrel::Vorbis
