// The most text one message may take on the wire: the payload limit of a frame of the
// host's frame protocol (KXBFrameChannel), which every peer enforces on what it reads. A
// message above it never arrives; whoever builds a message from stored data that can grow
// (an effective policy, a batch of them) keeps below it.
#pragma once

#include <cstddef>

namespace KXB {

inline constexpr std::size_t kMaxMessageBytes = std::size_t{16} << 20;

}  // namespace KXB
