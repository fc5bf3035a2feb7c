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

int Take(TJsonByteStream& in, std::string* out)
{
    const int c = in.Get();
    if (c < 0)
        Malformed();
    if (out)
        out->push_back(static_cast<char>(c));
    return c;
}

// A comment after its "/" (already taken).
void Comment(TJsonByteStream& in, std::string* out)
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
void SkipSpace(TJsonByteStream& in, std::string* out)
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
void StringRest(TJsonByteStream& in, std::string* out, std::string* raw)
{
    for (;;) {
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

void Scalar(TJsonByteStream& in, std::string* out)
{
    if (EndsScalar(in.Peek()))
        Malformed();
    while (!EndsScalar(in.Peek()))
        Take(in, out);
}

} // namespace

TJsonByteStream::TJsonByteStream(const std::string& path) : File(std::fopen(path.c_str(), "rb")), Buffer(kBlockSize)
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

void ReadJsonValueText(TJsonByteStream& in, std::string& text)
{
    text.clear();
    SkipSpace(in, nullptr);
    const int first = in.Peek();
    if (first == '"') {
        Take(in, &text);
        StringRest(in, &text, nullptr);
        return;
    }
    if (first != '{' && first != '[') {
        Scalar(in, &text);
        return;
    }
    std::size_t depth = 0;
    do {
        const int c = Take(in, &text);
        if (c == '"')
            StringRest(in, &text, nullptr);
        else if (c == '/')
            Comment(in, &text);
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
    } while (depth > 0);
}

bool TJsonSkeleton::Build(const std::string& path, std::size_t streamAfterBytes)
{
    Text_.clear();
    Arrays_.clear();
    Path.clear();
    StreamAfter = streamAfterBytes;
    try {
        In = std::make_unique<TJsonByteStream>(path);
        // Byte-order marks and UTF-16 are left to the whole-file reader.
        const int first = In->Peek();
        if (first == 0xEF || first == 0xFE || first == 0xFF || first == 0)
            return false;
        SkipSpace(*In, nullptr);
        if (In->Peek() != '{' && In->Peek() != '[')
            return false;
        Value(0, true);
        SkipSpace(*In, nullptr);
        if (In->Peek() >= 0)
            return false;
    } catch (const Exception&) {
        return false;
    }
    In.reset();
    return ValidUtf8Length(Text_) == Text_.size();
}

void TJsonSkeleton::Value(int depth, bool emit)
{
    if (static_cast<std::size_t>(depth) >= TJsonDocument::MaxDepth)
        Malformed();
    std::string* out = emit ? &Text_ : nullptr;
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
    std::string* out = emit ? &Text_ : nullptr;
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
    std::string* out = emit ? &Text_ : nullptr;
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
            ReadJsonValueText(*In, element);
            CheckElement(element);
        } else {
            SkipSpace(*In, out);
            if (count == 0)
                objects = In->Peek() == '{';
            Path.push_back("#" + std::to_string(count));
            Value(depth + 1, emit);
            Path.pop_back();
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
