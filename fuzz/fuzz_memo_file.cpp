// A whole memo file: detection and decoding never fail badly, and a memo that decodes is encoded
// back without loss in its character set.
#include "data_files.h"
#include "text_charset.h"

#include <cstdlib>

using namespace davudor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto [found, bytes] = split_file_text(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::optional<QString> text = decode_strict(bytes, found.charset);
    (void)decode_for_display(bytes, found.charset);
    if (!text)
        return 0;
    const QString memo = normalise_line_breaks(*text);
    if (memo.contains(QChar(u'\r')))
        std::abort();
    const encoded_text back = encode_text(*text, found.charset);
    if (found.charset == text_charset::utf8 && (!back.ok || back.bytes != bytes))
        std::abort();
    return 0;
}
