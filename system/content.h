// Content made as it is written, such as a payload unpacked from the setup's resources: handed
// on piece by piece, so that no file needs to be held whole in memory.
#pragma once

#include <cstddef>
#include <functional>

// Takes the next piece of the content; false when it could not be taken (the giver then stops).
using ContentWriter = std::function<bool(const void* bytes, size_t size)>;

// Hands its content to `write`, in order, and returns 0 when it has handed on all of it, or a
// number of its own when it refuses it (its bytes are damaged).
using ContentSource = std::function<int(const ContentWriter& write)>;

// What a write of content gives back when its source refused the content (WriteContentToFile).
constexpr int kRefusedBySource = 4;
