// What the program and its document helpers (ferrisk-docs) say to each other over the socket
// between them: fixed-size requests one way, framed text and one closing answer the other way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ferrisk {

// AddressSanitizer and ThreadSanitizer reserve terabytes of address space for their shadow memory,
// so a helper built with them cannot run under an address-space limit: such test builds run their
// helpers without it (and skip the tests of it).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FERRISK_DOCS_NO_MEMORY_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FERRISK_DOCS_NO_MEMORY_LIMIT 1
#endif
#endif
#ifdef FERRISK_DOCS_NO_MEMORY_LIMIT
inline constexpr bool kDocumentHelperMemoryLimit = false;
#else
inline constexpr bool kDocumentHelperMemoryLimit = true;
#endif

/// The helper's file name, found beside the program or in its private folder.
inline constexpr char kDocumentHelperName[] = "ferrisk-docs";

/// A request to a helper. Every request has this one size, so a Stop sent while the helper
/// finishes a document can never be read as part of the next Read. A Read carries the
/// document's descriptor as SCM_RIGHTS: the helper never opens the document by its name.
struct DocumentRequest {
    enum : std::uint32_t { Read = 1, Stop = 2 };
    std::uint32_t op = Read;
    std::uint32_t kind = 0; ///< a DocumentKind
    std::int64_t maxExpandedBytes = 0;
    std::int64_t maxRatio = 0;
    std::int32_t maxSeconds = 0;
    std::int32_t maxCpuSeconds = 0;
};

/// The helper's frames: one byte of type, four bytes of payload length (host order: both ends
/// run on the same machine), the payload.
enum class DocumentFrame : std::uint8_t {
    Text = 1, ///< a piece of the document's text in UTF-8
    Done = 2, ///< the end of a document: one DocumentOutcome byte and a message
};
enum class DocumentOutcome : std::uint8_t { Read = 0, Failed = 1, OutOfMemory = 2 };

inline constexpr std::size_t kDocumentFrameHeader = 5;
/// Text is sent in frames of at most this size, so the program never holds more than a frame
/// of text it has not handed on yet.
inline constexpr std::size_t kDocumentTextFrame = 256 * 1024;
/// The exit code of a helper that noticed itself it ran out of memory.
inline constexpr int kDocumentHelperOutOfMemoryExit = 86;

/// The header of a frame of `type` with `length` bytes of payload.
inline std::string DocumentFrameHeader(DocumentFrame type, std::uint32_t length) {
    std::string header(kDocumentFrameHeader, '\0');
    header[0] = static_cast<char>(type);
    std::memcpy(header.data() + 1, &length, sizeof length);
    return header;
}

} // namespace ferrisk
