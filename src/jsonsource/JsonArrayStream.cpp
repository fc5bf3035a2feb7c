#include "jsonsource/JsonArrayStream.h"

#include "jsonsource/JsonDocument.h"
#include "jsonsource/TextFile.h"
#include "platform/Exception.h"

namespace tarnwick {
namespace {

constexpr std::size_t kBlockSize = 1024 * 1024;
// Column gathering looks at this many leading elements; they stay in the skeleton.
constexpr std::size_t kKeptElements = 10;

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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

} // namespace

void TBoundedText::Refuse() const
{
    throw Exception("The JSON value at offset " + std::to_string(Start) + " of file \"" + *File + "\" is longer than " +
                    LimitText(Bytes));
}

TJsonByteStream::TJsonByteStream(const std::string& path)
    : Path_(path), File(std::fopen(path.c_str(), "rb")), Buffer(kBlockSize)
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
    End = std::fread(Buffer.data(), 1, Buffer.size(), File);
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
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (;;) {
        const std::string_view buffered = in.Buffered();
        if (buffered.empty())
            Malformed();
        const std::size_t size = buffered.size();
        const auto at = [&buffered](std::size_t k) { return static_cast<unsigned char>(buffered[k]); };
        std::size_t i = 0;
        if (escaped) {
            escaped = false;   // the byte after a backslash that ended the previous buffer
            i = 1;
        }
        bool done = false, comment = false;
        // Runs of plain bytes are skipped by table, inside strings and out.
        for (; i < size; ++i) {
            if (inString) {
                while (i < size && !kStops.InString[at(i)])
                    ++i;
                if (i == size)
                    break;
                if (buffered[i] == '"') {
                    inString = false;
                } else if (++i == size) {
                    escaped = true;   // the escaped byte is in the next buffer
                    break;
                }
                continue;
            }
            while (i < size && !kStops.Structural[at(i)])
                ++i;
            if (i == size)
                break;
            const char c = buffered[i];
            if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    ++i;
                    done = true;
                    break;
                }
            } else if (c == '/') {
                comment = true;
                break;
            }
        }
        out.Append(buffered.substr(0, i));
        in.Skip(i);
        if (done)
            return;
        if (comment) {
            Take(in, &out);
            Comment(in, &out);
        }
    }
}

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
        if (!utf8Bom && (first == 0xEF || first == 0xFE || first == 0xFF || first == 0))
            return Fail("not UTF-8 text");
        SkipSpace(*In, nullptr);
        if (In->Peek() != '{' && In->Peek() != '[')
            return Fail("not one JSON object or array");
        Value(0, true);
        SkipSpace(*In, nullptr);
        if (In->Peek() >= 0)
            return Fail("text after the JSON document");
    } catch (const Exception& e) {
        In.reset();
        return Fail(e.message());
    }
    In.reset();
    return ValidUtf8Length(Text_) == Text_.size() || Fail("not UTF-8 text");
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
    std::string element;
    for (;; ++count) {
        const std::uint64_t start = In->Offset();
        if (streamed) {
            ReadJsonValueText(*In, element, RecordBytes);
            CheckElement(element);
        } else {
            SkipSpace(*In, out);
            if (count == 0)
                objects = In->Peek() == '{';
            // A kept element is a record as much as a streamed one.
            const TBoundedText outer = Out;
            if (Text_.size() + RecordBytes < Out.Base + Out.Bytes)
                Out = {&Text_, Out.File, In->Offset(), Text_.size(), RecordBytes};
            Path.push_back("#" + std::to_string(count));
            Value(depth + 1, emit);
            Path.pop_back();
            Out = outer;
        }
        bytes += In->Offset() - start;
        // Only arrays met while writing the skeleton are streamed, not arrays inside a streamed element.
        if (emit && !streamed && objects && count + 1 >= kKeptElements && bytes > StreamAfter)
            streamed = true;
        SkipSpace(*In, streamed ? nullptr : out);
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

void TJsonSkeleton::CheckElement(const std::string& text)
{
    if (ValidUtf8Length(text) != text.size())
        Malformed();
    static thread_local TJsonDocument check;
    check.Parse(text);
}

TJsonArrayStream::TJsonArrayStream(const std::string& path, const TStreamedArray& array)
    : In(path), Count(array.Count)
{
    In.Seek(array.Offset);
    if (In.Get() != '[')
        throw Exception("The JSON file changed while it was read");
}

bool TJsonArrayStream::Next(std::string& text)
{
    if (Index_ >= Count)
        return false;
    if (Index_ > 0) {
        SkipSpace(In, nullptr);
        if (In.Get() != ',')
            throw Exception("The JSON file changed while it was read");
    }
    ReadJsonValueText(In, text);
    ++Index_;
    return true;
}

} // namespace tarnwick
