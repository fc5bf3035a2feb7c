#include "jsonsource/JsonArrayStream.h"

#include "jsonsource/JsonDocument.h"
#include "jsonsource/JsonParser.h"
#include "jsonsource/JsonPlainScan.h"
#include "jsonsource/TextFile.h"
#include "platform/Exception.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstring>

namespace tarnwick {
namespace {

constexpr std::size_t kBlockSize = 1024 * 1024;
// Column gathering looks at this many leading elements; they stay in the skeleton.
constexpr std::size_t kKeptElements = 10;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blanks in text that ends in a NUL.
const char* SkipBlankBytes(const char* p)
{
    while (IsBlank(*p))
        ++p;
    return p;
}

[[noreturn]] void Malformed() { throw Exception("malformed JSON"); }

// Bytes that end a run of a string copied whole. Reading byte by byte took most
// of the time of an array.
struct TStops {
    bool InString[256] = {};
    // Outside strings: the bytes that change the nesting or start a string or comment.
    bool Structural[256] = {};
    constexpr TStops()
    {
        InString[static_cast<unsigned char>('"')] = InString[static_cast<unsigned char>('\\')] = true;
        for (const char c : {'"', '{', '[', '}', ']', '/'})
            Structural[static_cast<unsigned char>(c)] = true;
    }
};
constexpr TStops kStops;

// Takes the bytes up to the next stop byte, across buffer ends.
void TakeRun(TJsonByteStream& in, TBoundedText* out, std::string* raw, const bool (&stops)[256])
{
    for (std::string_view run = in.RunUntil(stops); !run.empty(); run = in.RunUntil(stops)) {
        if (out)
            out->Append(run);
        if (raw)
            raw->append(run);
        in.Skip(run.size());
    }
}

int Take(TJsonByteStream& in, TBoundedText* out)
{
    const int c = in.Get();
    if (c < 0)
        Malformed();
    if (out)
        out->Push(static_cast<char>(c));
    return c;
}

// A comment after its "/" (already taken).
void Comment(TJsonByteStream& in, TBoundedText* out)
{
    const int kind = Take(in, out);
    if (kind == '/') {
        while (in.Peek() >= 0 && in.Peek() != '\n')
            Take(in, out);
    } else if (kind == '*') {
        for (int previous = 0;;) {
            const int c = Take(in, out);
            if (previous == '*' && c == '/')
                break;
            previous = c;
        }
    } else {
        Malformed();
    }
}

// Blanks and comments.
void SkipSpace(TJsonByteStream& in, TBoundedText* out)
{
    for (int c = in.Peek(); c >= 0; c = in.Peek()) {
        if (IsBlank(c)) {
            Take(in, out);
        } else if (c == '/') {
            Take(in, out);
            Comment(in, out);
        } else {
            return;
        }
    }
}

// A string after its opening quote (already taken), through the closing one.
void StringRest(TJsonByteStream& in, TBoundedText* out, std::string* raw)
{
    for (;;) {
        TakeRun(in, out, raw, kStops.InString);
        const int c = Take(in, out);
        if (c == '"')
            return;
        if (raw)
            raw->push_back(static_cast<char>(c));
        if (c == '\\') {
            const int escaped = Take(in, out);
            if (raw)
                raw->push_back(static_cast<char>(escaped));
        }
    }
}

bool EndsScalar(int c)
{
    return c < 0 || IsBlank(c) || c == ',' || c == ']' || c == '}' || c == '/' || c == '[' || c == '{' || c == '"'
           || c == ':';
}

void Scalar(TJsonByteStream& in, TBoundedText* out)
{
    if (EndsScalar(in.Peek()))
        Malformed();
    while (!EndsScalar(in.Peek()))
        Take(in, out);
}

// The next '"' or '\\' from p on, or end; eight bytes at a time, the lowest
// flagged byte of a word being exact.
const char* FindQuoteOrBackslash(const char* p, const char* end)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ull, Highs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        const std::uint64_t quote = w ^ (Ones * '"'), backslash = w ^ (Ones * '\\');
        const std::uint64_t hit = (((quote - Ones) & ~quote) | ((backslash - Ones) & ~backslash)) & Highs;
        if (hit)
            return p + __builtin_ctzll(hit) / 8;
        p += 8;
    }
    while (p < end && *p != '"' && *p != '\\')
        ++p;
    return p;
}

// Follows the brackets of an object or array (outside strings) over its text,
// given in pieces, to the bracket that closes it. Stops before a "/" outside a
// string: a comment is for the caller to take.
struct TContainerScan {
    enum class TStop { More, Done, Comment };
    std::size_t Depth = 0;
    bool InString = false;
    bool Escaped = false;
    TStop Stop = TStop::More;

    // How many bytes of `text` belong to the value before the scan stops (all
    // of them when it is still open, Stop then More).
    std::size_t Feed(std::string_view text)
    {
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        for (const char* p = begin; p < end;) {
            if (InString) {
                if (Escaped) {
                    Escaped = false;
                    ++p;
                    continue;
                }
                p = FindQuoteOrBackslash(p, end);
                if (p == end)
                    break;
                if (*p++ == '"')
                    InString = false;
                else
                    Escaped = true;
                continue;
            }
            // Runs of plain bytes outside strings are skipped by table.
            while (p < end && !kStops.Structural[static_cast<unsigned char>(*p)])
                ++p;
            if (p == end)
                break;
            switch (*p++) {
            case '"': InString = true; break;
            case '{':
            case '[': ++Depth; break;
            case '}':
            case ']':
                if (--Depth == 0) {
                    Stop = TStop::Done;
                    return static_cast<std::size_t>(p - begin);
                }
                break;
            case '/': Stop = TStop::Comment; return static_cast<std::size_t>(p - 1 - begin);
            default: break;
            }
        }
        return text.size();
    }
};

} // namespace

void TBoundedText::Refuse() const
{
    throw Exception("The JSON value at offset " + std::to_string(Start) + " of file \"" + *File + "\" is longer than " +
                    LimitText(Bytes));
}

TJsonByteStream::TJsonByteStream(const std::string& path)
    : Path_(path), File(std::fopen(path.c_str(), "rb")), Buffer(kBlockSize + 1)
{
    if (!File)
        throw Exception("Cannot open file \"" + path + "\"");
}

TJsonByteStream::~TJsonByteStream()
{
    if (File)
        std::fclose(File);
}

void TJsonByteStream::Seek(std::uint64_t offset)
{
    if (std::fseek(File, static_cast<long>(offset), SEEK_SET) != 0)
        throw Exception("Cannot seek in the JSON file");
    BlockOffset = offset;
    Pos = End = 0;
}

bool TJsonByteStream::Fill()
{
    BlockOffset += End;
    Pos = 0;
    End = std::fread(Buffer.data(), 1, Buffer.size() - 1, File);   // the last byte is for WithEndMark
    return End > 0;
}

void ReadJsonValueText(TJsonByteStream& in, std::string& text, std::size_t bytes)
{
    text.clear();
    SkipSpace(in, nullptr);
    TBoundedText out{&text, &in.Path(), in.Offset(), 0, bytes};
    const int first = in.Peek();
    if (first == '"') {
        Take(in, &out);
        StringRest(in, &out, nullptr);
        return;
    }
    if (first != '{' && first != '[') {
        Scalar(in, &out);
        return;
    }
    // An object or array: one tight pass over the buffered bytes finds its end,
    // and each buffer's part of it is taken whole.
    TContainerScan scan;
    for (;;) {
        const std::string_view buffered = in.Buffered();
        if (buffered.empty())
            Malformed();
        scan.Stop = TContainerScan::TStop::More;
        const std::size_t length = scan.Feed(buffered);
        out.Append(buffered.substr(0, length));
        in.Skip(length);
        if (scan.Stop == TContainerScan::TStop::Done)
            return;
        if (scan.Stop == TContainerScan::TStop::Comment) {
            Take(in, &out);
            Comment(in, &out);
        }
    }
}

TJsonSkeleton::TJsonSkeleton() = default;
TJsonSkeleton::~TJsonSkeleton() = default;

bool TJsonSkeleton::Build(const std::string& path, std::size_t streamAfterBytes, std::size_t recordBytes)
{
    Text_.clear();
    Arrays_.clear();
    Path.clear();
    Problem_.clear();
    StreamAfter = streamAfterBytes;
    RecordBytes = recordBytes;
    try {
        In = std::make_unique<TJsonByteStream>(path);
        Out = {&Text_, &In->Path(), 0, 0, static_cast<std::size_t>(TJsonLimits::MaxDocumentBytes)};
        // A UTF-8 byte-order mark is skipped; UTF-16 is left to the whole-file reader.
        const int first = In->Peek();
        const bool utf8Bom = first == 0xEF && In->Get() == 0xEF && In->Get() == 0xBB && In->Get() == 0xBF;
        if (!utf8Bom && (first == 0xEF || first == 0xFE || first == 0xFF || first == 0 ||
                         platform::guessUtf16WithoutBom(In->Buffered()) != platform::TextEncoding::Utf8))
            return Fail("not UTF-8 text");
        SkipUnkept();
        if (In->Peek() != '{' && In->Peek() != '[')
            return Fail("not one JSON object or array");
        Value(0, true);
        SkipUnkept();
        if (In->Peek() >= 0)
            return Fail("text after the JSON document");
    } catch (const Exception& e) {
        In.reset();
        return Fail(e.message());
    }
    In.reset();
    return ValidUtf8Length(Text_) == Text_.size() || Fail("not UTF-8 text");
}

// Blanks and comments that the skeleton leaves out. The whole-file read takes a
// line that is not UTF-8 as Windows-1252, values and all, so a comment that is
// not UTF-8 sends the file to that read as much as a value would.
void TJsonSkeleton::SkipUnkept()
{
    for (int c = In->Peek(); c >= 0; c = In->Peek()) {
        if (IsBlank(c)) {
            In->Get();
        } else if (c == '/') {
            Unkept.clear();
            TBoundedText comment{&Unkept, &In->Path(), In->Offset(), 0,
                                 static_cast<std::size_t>(TJsonLimits::MaxDocumentBytes)};
            Take(*In, &comment);
            Comment(*In, &comment);
            if (ValidUtf8Length(Unkept) != Unkept.size())
                throw Exception("not UTF-8 text");
        } else {
            return;
        }
    }
}

bool TJsonSkeleton::Fail(const std::string& problem)
{
    Problem_ = problem;
    Text_ = std::string();   // not held while the file is read another way
    return false;
}

void TJsonSkeleton::Value(int depth, bool emit)
{
    if (static_cast<std::size_t>(depth) >= TJsonDocument::MaxDepth)
        Malformed();
    TBoundedText* out = emit ? &Out : nullptr;
    SkipSpace(*In, out);
    switch (In->Peek()) {
    case '{': Object(depth, emit); break;
    case '[': Array(depth, emit); break;
    case '"':
        Take(*In, out);
        StringRest(*In, out, nullptr);
        break;
    default: Scalar(*In, out);
    }
}

void TJsonSkeleton::Object(int depth, bool emit)
{
    TBoundedText* out = emit ? &Out : nullptr;
    Take(*In, out);
    SkipSpace(*In, out);
    if (In->Peek() == '}') {
        Take(*In, out);
        return;
    }
    std::string raw;
    for (;;) {
        SkipSpace(*In, out);
        if (Take(*In, out) != '"')
            Malformed();
        raw.clear();
        StringRest(*In, out, &raw);
        std::string name = raw;
        if (raw.find('\\') != std::string::npos) {
            TJsonDocument key;
            key.Parse("\"" + raw + "\"");
            name = key.Root().Text();
        }
        SkipSpace(*In, out);
        if (Take(*In, out) != ':')
            Malformed();
        Path.push_back("." + name);
        Value(depth + 1, emit);
        Path.pop_back();
        SkipSpace(*In, out);
        const int c = Take(*In, out);
        if (c == '}')
            return;
        if (c != ',')
            Malformed();
    }
}

void TJsonSkeleton::Array(int depth, bool emit)
{
    TBoundedText* out = emit ? &Out : nullptr;
    const std::uint64_t offset = In->Offset();
    Take(*In, out);
    SkipSpace(*In, out);
    if (In->Peek() == ']') {
        Take(*In, out);
        return;
    }
    bool objects = false;
    bool streamed = false;
    std::uint64_t bytes = 0;
    std::size_t count = 0;
    for (;; ++count) {
        const std::uint64_t start = In->Offset();
        if (streamed) {
            count += CheckPlainElements();
            CheckElement();
        } else {
            SkipSpace(*In, out);
            if (count == 0)
                objects = In->Peek() == '{';
            // A kept element is a record as much as a streamed one.
            const TBoundedText outer = Out;
            if (Text_.size() + RecordBytes < Out.Base + Out.Bytes)
                Out = {&Text_, Out.File, In->Offset(), Text_.size(), RecordBytes};
            if (!TakePlainElement(depth + 1, out)) {
                Path.push_back("#" + std::to_string(count));
                Value(depth + 1, emit);
                Path.pop_back();
            }
            Out = outer;
        }
        bytes += In->Offset() - start;
        // Only arrays met while writing the skeleton are streamed, not arrays inside a streamed element.
        if (emit && !streamed && objects && count + 1 >= kKeptElements && bytes > StreamAfter)
            streamed = true;
        if (streamed)
            SkipUnkept();
        else
            SkipSpace(*In, out);
        const int c = In->Peek();
        if (c == ']') {
            Take(*In, out);
            break;
        }
        if (c != ',')
            Malformed();
        Take(*In, streamed ? nullptr : out);
    }
    if (streamed)
        Arrays_.push_back({Path, offset, count + 1});
}

std::size_t TJsonSkeleton::BufferedPlainLength(std::size_t limit)
{
    const std::string_view buffered = In->Buffered();
    if (buffered.empty() || (buffered[0] != '{' && buffered[0] != '['))
        return 0;
    std::size_t length = 0;
    In->WithEndMark(std::min(buffered.size(), limit),
                    [&](std::string_view text) { length = PlainJsonContainerLength(text); });
    return length;
}

// A kept element of plain JSON is taken whole, as the walk of its values would
// take it byte by byte: none of its arrays can be streamed while it is no longer
// than StreamAfter, and its nesting stays within the depth limit.
bool TJsonSkeleton::TakePlainElement(int depth, TBoundedText* out)
{
    if (static_cast<std::size_t>(depth) + kPlainJsonMaxDepth >= TJsonDocument::MaxDepth)
        return false;
    // Nothing past StreamAfter is looked at: a longer element is walked value by value.
    const std::size_t length = BufferedPlainLength(StreamAfter);
    if (length == 0)
        return false;
    if (out)
        out->Append(In->Buffered().substr(0, length));
    In->Skip(length);
    return true;
}

// A streamed element is checked as the load's parse will take it (the same text,
// grammar and limits), but no value is built: the load parses it once.
void TJsonSkeleton::CheckElement()
{
    const auto check = [this](std::string_view text) {
        if (ValidUtf8Length(text) != text.size())
            Malformed();
        Checker->Check(text);
    };
    if (!Checker)
        Checker = std::make_unique<TJsonParser>();
    SkipUnkept();
    // An object or array of plain JSON that ends within the buffered block (most
    // do) is checked where it is, in one pass that finds its end too: plain JSON
    // ends where the bracket scan of the load ends it. The lean scan takes strict
    // JSON; the parser's check takes what it leaves. Any other element, or
    // one that fails here, is read out as the load reads it and checked on its
    // own, which gives the verdict and the message; one that the scan finds too
    // long goes straight there, to be refused.
    const std::string_view buffered = In->Buffered();
    if (!buffered.empty() && (buffered[0] == '{' || buffered[0] == '[')) {
        std::size_t length = BufferedPlainLength();
        if (length > 0 && length <= RecordBytes) {
            In->Skip(length);
            return;
        }
        if (length == 0) {
            try {
                In->WithEndMark(buffered.size(), [&](std::string_view text) {
                    length = Checker->Check(text, TJsonParseMode::FirstValue);
                });
            } catch (const Exception&) {
                length = 0;
            }
            if (length > 0 && length <= RecordBytes && !Checker->SawExtension() &&
                ValidUtf8Length(buffered.substr(0, length)) == length) {
                In->Skip(length);
                return;
            }
        }
    }
    ReadJsonValueText(*In, Element, RecordBytes);
    check(Element);
}

// The streamed elements of plain JSON ahead in the buffered block, each with
// the "," after it, checked in one pass as CheckElement and the array's walk
// would take them one at a time. Stops before anything else, for them to take.
std::size_t TJsonSkeleton::CheckPlainElements()
{
    const std::string_view buffered = In->Buffered();
    if (buffered.empty())
        return 0;
    std::size_t taken = 0;
    std::size_t used = 0;
    In->WithEndMark(buffered.size(), [&](std::string_view text) {
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        for (const char* p = SkipBlankBytes(begin);; p = SkipBlankBytes(p)) {
            const std::size_t length = PlainJsonContainerLength(std::string_view(p, static_cast<std::size_t>(end - p)));
            if (length == 0 || length > RecordBytes)
                return;
            p = SkipBlankBytes(p + length);
            if (*p != ',')
                return;
            ++p;
            ++taken;
            used = static_cast<std::size_t>(p - begin);
        }
    });
    In->Skip(used);
    return taken;
}

TJsonArrayStream::TJsonArrayStream(const std::string& path, const TStreamedArray& array)
    : In(path), Count(array.Count)
{
    In.Seek(array.Offset);
    if (In.Get() != '[')
        throw Exception("The JSON file changed while it was read");
}

bool TJsonArrayStream::Advance()
{
    if (Index_ >= Count)
        return false;
    if (Index_ > 0) {
        SkipSpace(In, nullptr);
        if (In.Get() != ',')
            throw Exception("The JSON file changed while it was read");
    }
    return true;
}

bool TJsonArrayStream::Next(std::string& text)
{
    if (!Advance())
        return false;
    ReadJsonValueText(In, text);
    ++Index_;
    return true;
}

bool TJsonArrayStream::Next(TJsonDocument& doc, std::string& text)
{
    if (!Advance())
        return false;
    SkipSpace(In, nullptr);
    // Parsed straight from a little of the buffered block when it ends there
    // as plain JSON: one scan and one copy instead of a bracket scan, a copy
    // and the parse. The look-ahead follows the elements' size.
    const std::string_view buffered = In.Buffered();
    const std::size_t length = doc.ParseLeadingValue(buffered.substr(0, Lookahead));
    if (length > 0 && length <= TJsonLimits::MaxRecordBytes) {
        In.Skip(length);
    } else {
        ReadJsonValueText(In, text);
        doc.ParseSwapped(text);   // a malformed element fails here, as it always did
    }
    ++Index_;
    const std::size_t size = length > 0 ? length : doc.Text().size();
    Lookahead = std::max(kMinLookahead, 2 * size);
    return true;
}

} // namespace tarnwick
