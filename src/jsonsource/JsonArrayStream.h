#pragma once
// Large arrays of a whole-document JSON file, read one element at a time.
//
// TJsonSkeleton scans a file once, without building a tree: every array whose
// elements are objects and whose text grows past a limit keeps only its
// leading elements in the skeleton text (enough for column gathering) and is
// listed with its path, position and element count. Each element of such an
// array is checked on the way as the load will parse it (without building its
// values), so a file that is not valid UTF-8 JSON is found here and read the
// ordinary way instead. TJsonArrayStream then hands out the
// elements' texts in order from the file; memory depends on the largest
// element, not on the file. An element longer than a record may be, or a
// skeleton larger than a document may be (TJsonLimits), is refused.
#include "jsonsource/JsonLimits.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class TJsonDocument;
class TJsonParser;

// One step from a value to a child: "." + member name, or "#" + element index.
using TJsonPath = std::vector<std::string>;

struct TStreamedArray {
    TJsonPath Path;
    std::uint64_t Offset = 0;   // of its "["
    std::size_t Count = 0;
};

// Reads a file in blocks, a byte at a time.
class TJsonByteStream {
public:
    explicit TJsonByteStream(const std::string& path);
    const std::string& Path() const { return Path_; }
    ~TJsonByteStream();
    TJsonByteStream(const TJsonByteStream&) = delete;
    TJsonByteStream& operator=(const TJsonByteStream&) = delete;

    void Seek(std::uint64_t offset);
    // The next byte, or -1 at the end.
    int Peek()
    {
        if (Pos == End && !Fill())
            return -1;
        return static_cast<unsigned char>(Buffer[Pos]);
    }
    int Get()
    {
        const int c = Peek();
        if (c >= 0)
            ++Pos;
        return c;
    }
    std::uint64_t Offset() const { return BlockOffset + Pos; }
    // The buffered bytes from the next one up to the first that `stops` marks
    // (or the end of the buffer), left unread; empty at a stop byte or at the end.
    std::string_view RunUntil(const bool (&stops)[256])
    {
        if (Pos == End && !Fill())
            return {};
        std::size_t at = Pos;
        while (at < End && !stops[static_cast<unsigned char>(Buffer[at])])
            ++at;
        return {Buffer.data() + Pos, at - Pos};
    }
    void Skip(std::size_t bytes) { Pos += bytes; }
    // Every buffered byte from the next one on, left unread; empty at the end.
    std::string_view Buffered()
    {
        if (Pos == End && !Fill())
            return {};
        return {Buffer.data() + Pos, End - Pos};
    }
    // Calls f with the next `bytes` buffered bytes (at most Buffered().size())
    // followed by a NUL for the time of the call: the end mark a parser needs,
    // without copying the text out.
    template <class F>
    void WithEndMark(std::size_t bytes, F&& f)
    {
        char& after = Buffer[Pos + bytes];   // the buffer has a byte beyond its block for this
        const char kept = after;
        after = '\0';
        struct TRestore {
            char& At;
            char Kept;
            ~TRestore() { At = Kept; }
        } restore{after, kept};
        f(std::string_view(Buffer.data() + Pos, bytes));
    }

private:
    bool Fill();

    std::string Path_;
    std::FILE* File = nullptr;
    std::vector<char> Buffer;
    std::size_t Pos = 0;
    std::size_t End = 0;
    std::uint64_t BlockOffset = 0;
};

// Text collected from a stream that may not grow past a limit: a value larger
// than that is an error naming its place, never a buffer as large as the file.
struct TBoundedText {
    std::string* Text = nullptr;
    const std::string* File = nullptr;
    std::uint64_t Start = 0;   // file offset of the value the limit is for
    std::size_t Base = 0;      // size of Text where that value began
    std::size_t Bytes = 0;     // what the value may take

    void Push(char c)
    {
        if (Text->size() >= Base + Bytes)
            Refuse();
        Text->push_back(c);
    }
    void Append(std::string_view run)
    {
        if (Text->size() + run.size() > Base + Bytes)
            Refuse();
        Text->append(run);
    }
    [[noreturn]] void Refuse() const;
};

class TJsonSkeleton {
public:
    TJsonSkeleton();
    ~TJsonSkeleton();

    // An array is streamed once the text of its elements passes this many bytes.
    static constexpr std::size_t kStreamAfterBytes = 1024 * 1024;

    // False when the file is not plain UTF-8 JSON of one object or array, or an
    // array element is longer than `recordBytes` (it is then read whole, with that
    // reader's recovery and messages, or refused when it is too large for that).
    bool Build(const std::string& path, std::size_t streamAfterBytes = kStreamAfterBytes,
               std::size_t recordBytes = TJsonLimits::MaxRecordBytes);
    // Why Build gave false.
    const std::string& Problem() const { return Problem_; }
    const std::string& Text() const { return Text_; }
    const std::vector<TStreamedArray>& Arrays() const { return Arrays_; }

private:
    void Value(int depth, bool emit);
    void Array(int depth, bool emit);
    void Object(int depth, bool emit);
    // Reads the next element of a streamed array and checks that it parses.
    void CheckElement();
    // Checks the plain elements ahead in the buffered block with their ","; how many.
    std::size_t CheckPlainElements();
    // The length of the plain JSON object or array that starts at the next byte
    // and ends within the buffered block and its first `limit` bytes; 0 for anything else.
    std::size_t BufferedPlainLength(std::size_t limit = SIZE_MAX);
    // Takes the next element of a kept array in one piece when it is plain JSON; false leaves it.
    bool TakePlainElement(int depth, TBoundedText* out);
    // Blanks and comments not kept in the skeleton; throws when they are not UTF-8.
    void SkipUnkept();
    bool Fail(const std::string& problem);

    std::unique_ptr<TJsonByteStream> In;
    std::string Text_;
    TBoundedText Out;
    std::string Problem_;
    std::size_t RecordBytes = TJsonLimits::MaxRecordBytes;
    std::vector<TStreamedArray> Arrays_;
    TJsonPath Path;
    std::size_t StreamAfter = kStreamAfterBytes;
    std::unique_ptr<TJsonParser> Checker;
    std::string Element;   // an element read out of the buffer to be checked
    std::string Unkept;    // a comment skipped by SkipUnkept
};

// The elements of one streamed array, in order.
class TJsonArrayStream {
public:
    TJsonArrayStream(const std::string& path, const TStreamedArray& array);
    // The next element's text; false after the last.
    bool Next(std::string& text);
    // The next element parsed into `doc` (as doc.Parse of its text would),
    // with `text` as working space; false after the last.
    bool Next(TJsonDocument& doc, std::string& text);
    std::size_t Index() const { return Index_; }

private:
    static constexpr std::size_t kMinLookahead = 512;
    // Past the "," before an element; false after the last.
    bool Advance();

    TJsonByteStream In;
    std::size_t Lookahead = kMinLookahead;
    std::size_t Count;
    std::size_t Index_ = 0;
};

// Reads one value's text from the stream, through its end (for a scalar, up to
// the "," "]" "}" or blank after it). Skips blanks and comments before it.
// Throws Exception for a value longer than `bytes`.
void ReadJsonValueText(TJsonByteStream& in, std::string& text, std::size_t bytes = TJsonLimits::MaxRecordBytes);

} // namespace tarnwick
