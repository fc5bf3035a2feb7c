#pragma once
// The three layouts of a JSON input file and their object readers:
//   one object per line     TOneLineJsonObjectReader
//   multi-line objects      TMultipleLineJsonObjectReader ("{" and "}" / "}," lines)
//   whole document          TWholeJsonObjectReader
// Line-based readers hold one object's text at a time (memory does not grow
// with the file). The whole-document reader holds a parsed tree of the file;
// of a large file only a skeleton, whose large arrays of objects are read one
// element at a time (see JsonArrayStream.h).
//
// Object counts are exact: the line-based readers count their objects in one
// pass over the file when they are created. Blank lines and comment lines
// ("#", "//", "/* ... */") between objects are skipped and never counted.
// The readers do not parse the objects after the first; the JSON reader parses
// ObjectText() and reports a failure with GetLineNo().
#include "jsonsource/BlockTextReader.h"
#include "jsonsource/JsonArrayStream.h"
#include "jsonsource/JsonDocument.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class TJsonObjectReader {
public:
    virtual ~TJsonObjectReader();

    // The reader for the file's layout, as chosen by the process-wide
    // TJsonFormatDetector, with its first object (or the document) already parsed.
    // A first object that does not parse makes this fail with the parse error.
    static std::unique_ptr<TJsonObjectReader> CreateForFile(const std::string& path);

    const std::string& FileName() const { return Path; }
    // The parsed first object (line-based layouts) or the whole document; no
    // value for a file without any object. Owned by this reader.
    TJsonValue Document() const { return FirstDocument.Root(); }
    // Top-level objects of the file (exact).
    int ObjectCount() const { return Count; }
    // Objects read since the last Reset; the current one is ObjectIndex() - 1.
    int ObjectIndex() const { return Index; }
    // Text of the current object (line-based layouts); empty past the last one.
    // Valid until the next ReadNextObject or Reset. A NUL follows a text that is
    // not empty, so that it can be parsed where it lies (TJsonDocument::ParseInPlace).
    std::string_view ObjectText() const { return Text; }

    // The array of the document at the path when it is read element by element
    // (never for line-based layouts).
    const TStreamedArray* StreamedArray(const TJsonPath& path) const;
    // Whether an array below the path is read element by element: the tree
    // under the path then lacks elements.
    bool HasStreamedArrayBelow(const TJsonPath& path) const;
    std::vector<const TStreamedArray*> StreamedArraysBelow(const TJsonPath& path) const;

    // The 1-based line of the file on which the current object starts.
    virtual int GetLineNo() const = 0;
    virtual bool IsMultiObject() const { return false; }
    // Back to before the first object.
    virtual void Reset();
    // Makes the next object current and counts it; false (and an empty text)
    // when the file holds no further object.
    virtual bool ReadNextObject() = 0;

    // Reset, then ReadNextObject n + 1 times: object n (0-based) is current.
    void SkipTo(int n);
    bool HasMoreObjects() const { return Index < Count; }

protected:
    explicit TJsonObjectReader(std::string path) : Path(std::move(path)) {}

    std::string Path;
    int Count = 0;
    int Index = 0;
    std::string_view Text;
    TJsonDocument FirstDocument;
    std::vector<TStreamedArray> Streamed;
};

// What the two line-based layouts share: a line reader that stays open for the
// reader's life and a function that cuts the next object out of its lines.
class TLineJsonObjectReader : public TJsonObjectReader {
public:
    int GetLineNo() const override { return ObjectLine; }
    bool IsMultiObject() const override { return true; }
    void Reset() override;
    bool ReadNextObject() override;

    // The text of an object as the line functions below hand it out: a view of
    // the line reader's current line, or of `Joined` when the object has several
    // lines. A NUL follows it either way.
    struct TObjectText {
        std::string_view View;
        std::string Joined;
    };
    // Reads the lines of the next object; puts its text in `text` (when given) and
    // the line it starts on in `firstLine`; false when no object is left.
    using TNextObject = bool (*)(TBlockTextReader& reader, TObjectText* text, int& firstLine);

protected:
    // Opens the file in `encoding` and parses the first object; the subclass counts the objects.
    TLineJsonObjectReader(const std::string& path, const std::string& encoding, TNextObject next);
    const std::string& Encoding() const { return LineReader.EncodingName(); }

private:
    TBlockTextReader LineReader;
    TNextObject NextObject;
    TObjectText Object;
    int ObjectLine = 0;
};

class TOneLineJsonObjectReader : public TLineJsonObjectReader {
public:
    // Lines are decoded by byte-order mark, else UTF-16 by its zero bytes, else
    // UTF-8 with Windows-1252 for lines that are not UTF-8.
    explicit TOneLineJsonObjectReader(const std::string& path);
};

class TMultipleLineJsonObjectReader : public TLineJsonObjectReader {
public:
    explicit TMultipleLineJsonObjectReader(const std::string& path);
};

class TWholeJsonObjectReader : public TJsonObjectReader {
public:
    // Files from this size on are read as a skeleton where they can be.
    static constexpr std::uint64_t kSkeletonFileSize = 16 * 1024 * 1024;

    // Parses the whole file, or its skeleton; see the .cpp for the recovery of wrapped texts.
    explicit TWholeJsonObjectReader(const std::string& path);
    int GetLineNo() const override { return 1; }
    bool ReadNextObject() override;

    // For tests: the file size from which, and the array size after which, a file is streamed.
    static void SetStreamLimits(std::uint64_t fileSize, std::size_t arrayBytes);
};

// True for a line (trimmed at least on the right) that starts with "#" or "//",
// or starts with "/*" and ends with "*/".
bool IsCommentLine(std::string_view line);

// A text that may parse as JSON when the file as a whole does not: an array
// wrapped in one pair of braces, a "data(...)" wrapper, leading "#" lines or any
// text before the first "{" are taken away.
std::string ExtractJsonText(const std::string& path);

} // namespace tarnwick
