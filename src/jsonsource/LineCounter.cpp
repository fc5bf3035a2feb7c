/*
 * Counts the lines of a text file by scanning its raw bytes in fixed chunks, and caches the counts
 * per path in a process-wide map guarded by a mutex. For UTF-16 files in either byte order, a line
 * feed is an aligned two-byte unit; otherwise each 0x0A byte counts. The last two bytes read are
 * carried across chunks so that a final line without a break can be added once the file ends.
 * Cache entries are keyed by the exact path and reused only while the file stamp matches.
 */
#include "jsonsource/LineCounter.h"

#include "jsonsource/TextFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace tarnwick {

int TTxtFileLineCounter::CountLines() const
{
    const std::string encoding = DetectEncodingName(FileName);
    const int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const bool le = encoding == EncodingUnicode, be = encoding == EncodingUnicodeBigEndian;
    // Even, so UTF-16 units never straddle two chunks; small, so that the counting
    // finds the bytes still in the processor's cache.
    constexpr std::size_t ChunkSize = 262144;
    std::vector<char> chunk(ChunkSize);
    std::int64_t count = 0;
    char last = 0, beforeLast = 0;
    std::int64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), ChunkSize);
        if (got <= 0)
            break;
        const std::size_t n = static_cast<std::size_t>(got);
        if (le || be) {
            // Units are paired from the start of each chunk; a trailing odd byte is not counted.
            for (std::size_t i = 0; i + 1 < n; i += 2)
                count += le ? (chunk[i] == '\n' && chunk[i + 1] == 0) : (chunk[i] == 0 && chunk[i + 1] == '\n');
        } else {
            // memchr is fast whatever the build; a counting loop is not in a debug build.
            const char* end = chunk.data() + n;
            const char* p = chunk.data();
            while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
                ++count;
                ++p;
            }
        }
        // When a read returns a single byte, the byte before it is taken from the previous chunk
        // through last.
        beforeLast = n >= 2 ? chunk[n - 2] : last;
        last = chunk[n - 1];
        total += got;
    }
    ::close(fd);
    if (total == 0)
        return 0;
    if (le || be) {
        // Example in UTF-16LE: "a\n" gives one line feed and nothing more, while "a\nb" gives 1 +
        // 1 = 2.
        const bool endsWithLf = total >= 2 && (le ? (beforeLast == '\n' && last == 0) : (beforeLast == 0 && last == '\n'));
        count += endsWithLf ? 0 : 1;
    } else if (last != '\n' && !(last == 0 && (beforeLast == '\n' || total == 1))) {
        count += 1;
    }
    return static_cast<int>(count);
}

namespace {

struct TEntry {
    TFileStamp Stamp;
    int Count;
};
std::mutex CacheLock;
std::map<std::string, TEntry> Cache;

} // namespace

int TFileLineCountCache::GetLineCount(const std::string& path)
{
    // The stamp is taken before counting, so a file that changes during the count is stored under
    // its older stamp and counted again on the next call.
    const TFileStamp stamp = GetFileStamp(path);
    {
        // The lock is released before counting, so a long read blocks no other thread; two threads
        // may then both count the same file, and the later Store wins.
        std::lock_guard<std::mutex> guard(CacheLock);
        const auto it = Cache.find(path);
        if (it != Cache.end() && it->second.Stamp == stamp)
            return it->second.Count;
    }
    const int count = TTxtFileLineCounter(path).CountLines();
    Store(path, stamp, count);
    return count;
}

void TFileLineCountCache::Store(const std::string& path, const TFileStamp& stamp, int count)
{
    std::lock_guard<std::mutex> guard(CacheLock);
    Cache[path] = {stamp, count};
}

} // namespace tarnwick
