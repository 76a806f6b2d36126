// The edges of a streamed run that decodes its input or encodes its result: each block of
// whole lines is decoded before the operations and encoded after them, all blocks sharing the
// input's table of codes, so the bytes are those of the whole-document run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/stream_block.h"
#include "convert/code_table.h"
#include "convert/codec.h"
#include "text/line_list.h"

namespace quillory::cli::stream {

// Whether a block boundary after a line feed is a character boundary in `e`, and its decoder
// needs nothing from the block before: UTF-8 and EUC-JP (and the bytes as they are).
inline bool StreamsAsInput(codes::Encoding e) {
    return e == codes::Encoding::Utf8 || e == codes::Encoding::EucJp;
}
// Whether an encoder needs nothing from the block before: all but ISO-2022-JP's shifts.
inline bool StreamsAsOutput(const codes::OutputForm& f) {
    return f.encoding != codes::Encoding::Iso2022Jp;
}

// A block's bytes (whole lines) in `from` as Shift-JIS lines' text in `out`; the first block
// loses its byte order mark. Returns the decoded text.
std::string_view DecodeBlock(std::string_view in, codes::Encoding from, bool first,
                             codes::CodeTable& table, std::string& out);

// The lines, each with `terminator`, in `form` as the block's only output; the first block
// starts with the byte order mark the form asks for. What cannot be written goes to `report`
// by line of the block.
void EncodeBlock(const LineList& lines, std::string_view terminator, const codes::OutputForm& form,
                 bool first, const codes::CodeTable& table, Output& out,
                 codes::UnconvertibleInText& report);

}  // namespace quillory::cli::stream
