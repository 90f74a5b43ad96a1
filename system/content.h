// Content made as it is written, such as a payload unpacked from the setup's resources: handed
// on piece by piece, so that no file needs to be held whole in memory.
#pragma once

#include <cstddef>
#include <functional>

// Takes the next piece of the content; false when it could not be taken (the giver then stops).
using ContentWriter = std::function<bool(const void* bytes, size_t size)>;

// How a source ended: it handed on all of its content, or it refused it (its bytes are damaged).
enum class [[nodiscard]] Handed{kAll, kRefused};

// Hands its content to `write`, in order.
using ContentSource = std::function<Handed(const ContentWriter& write)>;

// How a write of a file's whole content ended (system/files.h: WriteBufferToFile,
// WriteContentToFile).
enum class [[nodiscard]] Written{
    kWritten = 0,
    // The file could not be opened for writing (held open without write sharing, a folder of that
    // name, no access, a missing folder): nothing was written.
    kNotOpened = 1,
    // Fewer bytes were written than given (a full disk, for instance): the old file as it was.
    kShortWrite = 2,
    // The written file could not take the old file's place (held open without delete sharing,
    // read-only on Windows): the old file as it was.
    kNotReplaced = 3,
    // WriteContentToFile only: the source refused its content after part of it was written; the
    // old file as it was (the content never takes the file's name).
    kRefusedBySource = 4,
};
