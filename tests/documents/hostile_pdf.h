// PDF files written by the tests: a plain one-page PDF, many pages sharing one content stream, and
// a page whose Flate-compressed content stream unpacks to a hundred megabytes of text operators.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace ferrisk::test {

inline std::string Deflate(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string packed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                  reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib cannot compress");
    packed.resize(size);
    return packed;
}

/// A PDF whose `pages` pages all draw the one content stream `content` (Flate-compressed when
/// `flate`) in Helvetica.
inline std::string PdfWithSharedContent(const std::string& content, int pages, bool flate) {
    std::vector<std::string> objects;
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < pages; ++i)
        kids += std::to_string(5 + i) + " 0 R ";
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) +
                      " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::string data = flate ? Deflate(content) : content;
    objects.push_back("<< /Length " + std::to_string(data.size()) +
                      (flate ? " /Filter /FlateDecode" : "") + " >>\nstream\n" + data +
                      "\nendstream");
    for (int i = 0; i < pages; ++i)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
                          "<< /Font << /F1 3 0 R >> >> /Contents 4 0 R >>");
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

/// A one-page PDF that shows `text`.
inline std::string PlainPdf(const std::string& text) {
    return PdfWithSharedContent("BT /F1 12 Tf 72 720 Td (" + text + ") Tj ET", 1, false);
}

/// A PDF of one page whose content stream unpacks to about `megabytes` MB of text-showing
/// operators, each on a line of its own: a reader that keeps every glyph of a page needs many
/// times that in memory. The file itself is a few hundred kilobytes.
inline std::string HostilePdf(int megabytes = 100) {
    // Eight-point text (smaller glyphs are counted and dropped by some readers) on a grid one
    // point apart, 750 lines a column and 580 columns a layer; each layer shows other words, so
    // no glyph is dropped as off the page or as a copy of another.
    std::string content = "BT /F1 8 Tf 10 780 Td\n";
    const std::size_t target = static_cast<std::size_t>(megabytes) * 1024 * 1024;
    content.reserve(target + 64 * 1024);
    for (int layer = 0; content.size() < target; ++layer) {
        const std::string line = "(Hostile words " + std::to_string(layer) + ") Tj 0 -1 Td\n";
        for (int column = 0; column < 580 && content.size() < target; ++column) {
            for (int row = 0; row < 750; ++row)
                content += line;
            content += "1 750 Td\n";
        }
        content += "-580 0 Td\n";
    }
    content += "ET";
    return PdfWithSharedContent(content, 1, true);
}

} // namespace ferrisk::test
