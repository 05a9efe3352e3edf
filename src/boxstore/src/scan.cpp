/*
 * Reads a whole data file into memory without changing it, replays its frames, and returns the
 * live entries decoded, with frame counts and any damage found; everyRange makes the replay go on
 * past damaged and unreadable parts.
 */
#include "boxstore/scan.h"

#include "bytes.h"
#include "codec.h"
#include "file_io.h"
#include "frame_reader.h"

namespace boxstore {

ScanResult scanDataFile(const std::string& path, bool everyRange) {
    detail::File file = detail::File::open(path, detail::File::Mode::ReadOnly);
    detail::Bytes bytes;
    const std::uint64_t size = file.size();
    bytes.resizeUninitialised(static_cast<std::size_t>(size));
    if (size != 0) file.readAt(0, bytes.data(), static_cast<std::size_t>(size));
    file.close();

    detail::ReadOptions read;
    read.resync = everyRange;
    read.skipUnreadable = everyRange;
    detail::Replay replay = detail::replayFrames(bytes.data(), bytes.size(), read);
    ScanResult out;
    out.frames = replay.frames;
    out.deadFrames = replay.frames - replay.live.size();
    out.bytes = size;
    out.damageAt = replay.damageAt;
    out.damaged = std::move(replay.damaged);
    out.firstUnreadable = std::move(replay.firstUnreadable);
    out.live.reserve(replay.live.size());
    for (const detail::FrameRef& f : replay.live) {
        const std::size_t start = f.valueStart();
        // The value lies between valueStart() and the last 4 bytes of the frame: a frame of 50
        // bytes whose value starts at 20 has 26 value bytes.
        Value v = detail::decodeValue(bytes.data() + f.offset + start, f.length - start - 4);
        out.live.push_back(ScanEntry{f.makeKey(bytes.data()), std::move(v)});
    }
    return out;
}

}  // namespace boxstore
