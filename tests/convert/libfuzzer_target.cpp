// libFuzzer entry: the input is one line, given to every line converter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "convert/codes.h"

// Runs the same bytes through the line converters and the separator search to bring out crashes
// and hangs. No output is compared with an expected text; the explicit checks are output growth
// and separator position.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory::codes;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string out;
    JisState state;
    JisToSjisLine(in, out, state);
    for (int method = 0; method <= 2; ++method) {
        // -1 and 4 lie just outside designations 0 to 3, so out-of-range settings run too.
        for (int designation = -1; designation <= 4; ++designation) {
            JisState s;
            out.clear();
            SjisToJisLine(in, out, s, {KanaMethodFromSetting(method), designation});
            if (out.size() > 5 * size + 8) std::abort();
        }
    }
    out.clear();
    EucToSjisLine(in, out);
    SjisToEucLine(in, out);
    UrlPercentLine(in, out);
    UrlEqualsLine(in, out);
    CharsToHexLine(in, out);
    CharsToJisHexLine(in, out);
    HexToCharsLine(in, out);
    JisHexToCharsLine(in, out);
    for (auto sep : {Separator::Cr, Separator::Lf, Separator::CrLf}) {
        std::size_t from = 0;
        while (from <= size) {
            const std::size_t at = FindSeparator(in, from, sep);
            if (at == std::string_view::npos) break;
            // A position before from could make the search repeat forever; one at size or later
            // lies past the data.
            if (at < from || at >= size) std::abort();
            from = at + SeparatorLength(sep);
        }
    }
    return 0;
}
