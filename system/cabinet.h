// Unpacking a cabinet held in memory, as the build stores every payload of the setup: through
// the system's own decoder (cabinet.dll, on every Windows since 95), loaded from the system
// folder (system/safe_loading.h). Reads only: what the pieces become is the caller's.
#pragma once

#include <cstddef>

#include "system/content.h"

enum class [[nodiscard]] Unpacked{
    kDone,      // every byte of the cabinet's one file went to the pieces
    kStopped,   // `write` refused a piece
    kDamaged,   // not a cabinet of exactly one whole file, or its data does not unpack
    kNoDecoder  // cabinet.dll could not be loaded from the system folder (traced)
};

// Unpacks the one file of the cabinet `bytes`, `size` long, into `write`. The decoder's memory
// is flat whatever the file's size: it hands on each block (at most 32 KB) as it is unpacked.
Unpacked UnpackCabinet(const void* bytes, size_t size, const ContentWriter& write);
